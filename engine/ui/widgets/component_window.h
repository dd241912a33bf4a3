#pragma once

#include "engine/core/plinth_rectangle.h"
#include "engine/ui/core/ui_draw_queue.h"
#include "engine/ui/widgets/component_texture.h"

#include <cstdint>
#include <vector>

class TiXmlElement;

namespace Plinth
{
class UIComponentTransform;

// A nine-patch: a texture cut into four corners, four edges and a middle by a small segmentation
// file, so it stretches to any size while the corners keep their scaled size. The middle may come
// from a body texture of its own and may be drawn without blending.
class ComponentWindow : public ComponentTexture
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    // Ten rectangles in texels of the segmentation's own grid; "whole" gives the reference extents.
    struct ComponentSegmentation
    {
        PlinthRectangleT<int32_t> whole{0, 0, 32, 32};
        PlinthRectangleT<int32_t> topLeft{0, 0, 15, 15};
        PlinthRectangleT<int32_t> top{15, 0, 16, 15};
        PlinthRectangleT<int32_t> topRight{16, 0, 32, 15};
        PlinthRectangleT<int32_t> left{0, 15, 15, 16};
        PlinthRectangleT<int32_t> middle{15, 15, 16, 16};
        PlinthRectangleT<int32_t> right{16, 15, 32, 16};
        PlinthRectangleT<int32_t> bottomLeft{0, 16, 15, 32};
        PlinthRectangleT<int32_t> bottom{15, 16, 16, 32};
        PlinthRectangleT<int32_t> bottomRight{16, 16, 32, 32};

        static const ComponentSegmentation Default;
        bool operator==(const ComponentSegmentation& other) const;
    };

    // The sections in buffer order.
    enum Section : int
    {
        TopLeft = 0,
        Top,
        TopRight,
        Left,
        Middle,
        Right,
        BottomLeft,
        Bottom,
        BottomRight,
        SectionCount
    };

    ComponentWindow();
    ~ComponentWindow() override;

    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    GameCore::GameCoreEntity* Clone() const override;
    void Update(float dt) override;
    void Draw(VertBatchLayer* layer) override;
    bool IsPropertyIncludedInStyle(const AsciiString& name) const override;
    void InitAsync() override;
    void UpdateClipping() override;
    void UpdateVertexBuffers() override;
    // A connected editor changed the entry: an edited segmentation file is read again.
    void OnPropertyEdited(const UIPropertyMapEntryGeneric* entry);

    void LoadSegmentation();
    void ReloadSegmentation();
    void UpdateSegmentationClipping();
    void QueueDrawVertexBuffers();

    const ComponentSegmentation& GetSegmentation() const { return m_segmentation; }
    const ComponentSegmentation& GetUVSegmentation() const { return m_uvSegmentation; }
    const std::vector<VertBatchVertex>& GetSectionBuffer(int section) const { return m_sectionBuffers[section]; }
    const Lattice::UIDrawQueue& GetDrawQueue() const { return m_drawQueue; }
    ComponentTextureHandler& GetBodyTextureHandler() { return m_bodyTextureHandler; }
    bool IsSegmentationDirty() const { return m_segmentationDirty == 1; }
    // How often the sections' geometry was built, and how often a frame only recoloured them.
    uint32_t GetGeometryBuilds() const { return m_geometryBuilds; }
    uint32_t GetRecolours() const { return m_recolours; }

private:
    ComponentSegmentation m_segmentation;
    ComponentSegmentation m_uvSegmentation;
    ComponentTextureHandler m_bodyTextureHandler;
    UIProperty<float> m_componentScale;
    UIProperty<AsciiString> m_smetaFile;
    UIProperty<AsciiString> m_mainBody;
    UIProperty<bool> m_drawNinePatch;
    UIProperty<bool> m_opaqueMidSection;
    UIProperty<bool> m_scaleIfTooSmall;
    std::vector<VertBatchVertex> m_sectionBuffers[SectionCount];
    Lattice::UIDrawQueue m_drawQueue;
    int32_t m_segmentationDirty = 1;
    uint32_t m_geometryBuilds = 0;
    uint32_t m_recolours = 0;
};

// The segmentation file format and the process-wide cache of the files read.
namespace ComponentWindowUtil
{
using Segmentation = ComponentWindow::ComponentSegmentation;

struct SegmentationPair
{
    Segmentation position;
    Segmentation uv;
};

void ParseRectangle(const TiXmlElement* element, PlinthRectangleT<int32_t>& out);
void ParseSegmentation(const TiXmlElement* element, Segmentation& out);
// The document text of a segmentation file; false (both outputs the defaults) when it is not
// one, or is larger or nested deeper than a segmentation file may be.
bool ParseSegmentationText(const char* text, uint32_t length, Segmentation& position, Segmentation& uv);
// The named file through the mounts; false (both outputs the defaults) when it is missing,
// unreadable or refused.
bool LoadSegmentation(const AsciiString& fileName, Segmentation& position, Segmentation& uv);
// Copies out of the cache, or null.
bool GetSegmentationPair(const AsciiString& fileName, SegmentationPair& out);
void SetSegmentationPair(const AsciiString& fileName, const SegmentationPair& pair);
void EraseSegmentationPair(const AsciiString& fileName);
// The cached pair, or the file read and entered when it loads; the defaults when it does not.
// One lock is held across look-up, read and entry, so a name is read once.
void GetSegmentation(const AsciiString& fileName, Segmentation& position, Segmentation& uv);
// How many segmentation files were opened, for the tests of the cache.
uint32_t GetSegmentationFileReads();

// Four vertices (left top, right top, right bottom, left bottom) appended when the rectangle has
// area and the array has room for four more.
void SetVerticesFromRectangle(const PlinthRectangleT<float>& position, const PlinthRectangleT<float>& uv,
                              const _Vector4<float>& colour, VertBatchVertex* vertices, uint32_t capacity,
                              uint32_t& count);
void CalculateClippedVertexBuffer(const PlinthRectangleT<float>& position, const PlinthRectangleT<float>& uv,
                                  const UIComponentTransform& transform, const Lattice::Clipping::UIConvexHull& hull,
                                  std::vector<VertBatchVertex>& buffer, const _Vector4<float>& colour);
} // namespace ComponentWindowUtil
} // namespace Plinth
