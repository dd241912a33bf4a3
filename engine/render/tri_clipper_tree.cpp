#include "engine/render/tri_clipper_tree.h"

namespace Plinth
{

// Built once here so the users of the UV-mesh trees do not each compile the whole template.
template class TriClipperTree<_Vector2<float>, _Vector2<float>, unsigned short,
                              PassThroughSelector<_Vector2<float>>, OperatorInterpolator<_Vector2<float>>,
                              std::less<_Vector2<float>>, StlPoolAllocator<_Vector2<float>, 512u>,
                              StlPoolAllocator<unsigned short, 512u>,
                              StlPoolAllocator<std::pair<const _Vector2<float>, unsigned short>, 512u>>;

} // namespace Plinth
