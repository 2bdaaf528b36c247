// The format-neutral scene of a board: what it holds of the board model, side by side with
// what the VRML scene of the same board draws.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "idf_helpers.h"
#include "idf_parser.h"
#include "slabforge.h"
#include "slabforge_model.h"
#include "slabforge_model_mesh.h"
#include "vrml_layer.h"
#include "wx_log_capture.h"

namespace {

const std::string DEMO = std::string(IDF_SOURCE_DIR) + "/examples/demo.emn";

SCENE_MODEL DemoScene(IDF3_BOARD& aBoard, bool aHideZeroHeight, double aScale = 1.0) {
    EXPECT_TRUE(aBoard.ReadFile(DEMO)) << aBoard.GetError();
    aBoard.SetUserScale(aScale);
    return BuildSceneModel(aBoard, aHideZeroHeight);
}

TEST(SceneModel, DemoBoardHoldsSlabInstancesAndOthers) {
    idf_test::WX_LOG_CAPTURE log;
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    SCENE_MODEL scene = DemoScene(board, false);

    EXPECT_EQ(scene.boardName, "demo board");
    ASSERT_NE(scene.slab.loops, nullptr);
    EXPECT_EQ(scene.slab.loops->size(), 3u);
    EXPECT_DOUBLE_EQ(scene.slab.thickness, 1.6);
    EXPECT_DOUBLE_EQ(scene.halfThickness, 0.8);
    EXPECT_EQ(scene.slab.colorRow, 0);

    // The VRML scene of the demo board holds 12 component shapes and one other outline.
    EXPECT_EQ(scene.instances.size(), 12u);
    ASSERT_EQ(scene.others.size(), 1u);
    EXPECT_EQ(scene.others[0].identifier, "OTHER_0");
    EXPECT_DOUBLE_EQ(scene.others[0].height, 0.2);

    std::set<std::pair<std::string, bool>> seen;
    std::size_t placeholders = 0;
    for (const SCENE_INSTANCE& inst : scene.instances) {
        ASSERT_LT(inst.prototype, scene.prototypes.size());
        const SCENE_PROTOTYPE& proto = scene.prototypes[inst.prototype];
        // A prototype serves one side only, so no instance needs a mirroring transform.
        EXPECT_EQ(proto.bottom, inst.bottom) << inst.designator;
        EXPECT_FALSE(inst.designator.empty());
        EXPECT_DOUBLE_EQ(inst.height, proto.height);
        seen.insert({proto.key, proto.bottom});
        if (proto.placeholder) ++placeholders;
    }
    EXPECT_EQ(seen.size(), scene.prototypes.size());
    // As the run's summary says: 2 outlines replaced by the placeholder.
    EXPECT_EQ(placeholders, 2u);
}

TEST(SceneModel, OneColourPerKeyOnBothSides) {
    idf_test::WX_LOG_CAPTURE log;
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    SCENE_MODEL scene = DemoScene(board, false);
    for (const SCENE_PROTOTYPE& a : scene.prototypes) {
        for (const SCENE_PROTOTYPE& b : scene.prototypes) {
            if (a.key == b.key) {
                EXPECT_EQ(a.colorRow, b.colorRow) << a.key;
                EXPECT_EQ(a.objectName, b.objectName) << a.key;
            }
        }
        EXPECT_GE(a.colorRow, 1);
        EXPECT_LE(a.colorRow, 6);
    }
}

TEST(SceneModel, HeightsMatchTheVrmlPlacement) {
    SCENE_MODEL scene;
    scene.halfThickness = 0.8;
    SCENE_PROTOTYPE top;
    top.height = 2.0;
    SCENE_PROTOTYPE bottom = top;
    bottom.bottom = true;
    double lo = 0.0;
    double hi = 0.0;
    PrototypeHeights(scene, top, lo, hi);
    EXPECT_DOUBLE_EQ(lo, 0.8);
    EXPECT_DOUBLE_EQ(hi, 2.8);
    PrototypeHeights(scene, bottom, lo, hi);
    EXPECT_DOUBLE_EQ(lo, -2.8);
    EXPECT_DOUBLE_EQ(hi, -0.8);

    // A z offset of 1: the expanded prism spans 1.8 .. 3.8 on top, -3.8 .. -1.8 below.
    SCENE_INSTANCE inst;
    inst.height = 2.0;
    inst.zOffset = 1.0;
    InstanceHeights(scene, inst, lo, hi);
    EXPECT_DOUBLE_EQ(lo, 1.8);
    EXPECT_DOUBLE_EQ(hi, 3.8);
    EXPECT_DOUBLE_EQ(inst.LiftZ(), 1.0);
    inst.bottom = true;
    InstanceHeights(scene, inst, lo, hi);
    EXPECT_DOUBLE_EQ(lo, -3.8);
    EXPECT_DOUBLE_EQ(hi, -1.8);
    EXPECT_DOUBLE_EQ(inst.LiftZ(), -1.0);
}

// The layers the writers make tessellate as the scene says: the demo slab, forced to the fast
// path's size, takes it only when the scene's mode allows.
TEST(SceneModel, TheMesherGivesItsLayersTheScenesOptions) {
    idf_test::WX_LOG_CAPTURE log;
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    SCENE_MODEL scene = DemoScene(board, false);

    for (TESS_MODE mode : {TESS_AUTO, TESS_PLAIN}) {
        scene.layers.mode = mode;
        scene.layers.threads = 3;
        VRML_LAYER layer;
        PrepareLayer(scene, layer);
        EXPECT_EQ(layer.GetOptions().mode, mode);
        EXPECT_EQ(layer.GetOptions().threads, 3);

        layer.SetFastPath(1, 20);
        ASSERT_TRUE(MeshSlab(scene, layer, nullptr));
        EXPECT_EQ(layer.UsedFastPath(), mode == TESS_AUTO) << layer.GetFastPathFallback();
    }
}

}  // namespace
