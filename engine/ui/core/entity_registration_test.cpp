// Names no entity type on purpose: the registration pass alone must pull every record into the
// program, as it does for the shell.
#include "engine/ui/core/component_type_info.h"

#include <gtest/gtest.h>

namespace Plinth
{
namespace GameCore
{
void RegisterEntityTypes();
}
} // namespace Plinth

namespace
{
using namespace Plinth;

TEST(EntityRegistration, EveryEntitySystemTypeIsFiledByName)
{
    GameCore::RegisterEntityTypes();
    for (const char* name : {"GameCoreEntity", "EntityAssetBase", "EntityAssetTexture", "EntityUnknown",
                             "SceneRoot", "DrawLayer", "entityunknown", "SCENEROOT", "entityassettexture"})
    {
        const GameCore::Entities::IEntityBuilder* builder =
            Lattice::ComponentBuilderManager::GetInstance().GetBuilder(AsciiString(name));
        ASSERT_NE(builder, nullptr) << name;
        EXPECT_TRUE(builder->GetTypeInfo()->GetName().EqualsI(name));
    }
    EXPECT_EQ(Lattice::ComponentBuilderManager::GetInstance().GetBuilder(AsciiString("NoSuchEntityType")), nullptr);
}
} // namespace
