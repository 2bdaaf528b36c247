// The bundled example board converts in both output forms into closed, outward-facing shapes.
#include <gtest/gtest.h>

#include <string>

#include "diagnostics.h"
#include "run_process.h"
#include "vrml_check.h"

namespace {

struct DEMO_CASE {
    const char* name;
    const char* option;  // "" for the compact form
    std::size_t shapes;  // slab, other outline and one per placed outline
};

class DemoBoard : public ::testing::TestWithParam<DEMO_CASE> {};

TEST_P(DemoBoard, ConvertsToClosedShapes) {
    const DEMO_CASE& c = GetParam();
    idf_test::TEMP_DIR dir;
    const std::string examples = std::string(IDF_SOURCE_DIR) + "/examples/";

    for (const char* file : {"demo.emn", "demo.emp"}) {
        ASSERT_TRUE(
            idf_test::WriteFileText(dir.File(file), idf_test::ReadFileText(examples + file)));
    }

    std::vector<std::string> args = {SLABFORGE_BIN, "-f", "demo.emn"};
    if (*c.option) args.push_back(c.option);
    idf_test::PROCESS_OPTIONS options;
    options.workDir = dir.Path();
    idf_test::PROCESS_RESULT run = idf_test::RunProcess(args, options);

    ASSERT_EQ(run.status, 0) << run.err;
    // One placement names an outline the library lacks: the placeholder stands in for it.
    EXPECT_NE(run.err.find("MISSING OUTLINE"), std::string::npos) << run.err;

    vrml_check::Scene scene;
    std::string error;
    ASSERT_TRUE(vrml_check::ParseSceneFile(dir.File("demo.wrl"), scene, error)) << error;
    EXPECT_EQ(scene.shapes.size(), c.shapes);

    for (const vrml_check::Shape& shape : scene.shapes) {
        std::string why;
        EXPECT_TRUE(vrml_check::IsClosedAndOriented(shape, &why)) << shape.name << ": " << why;
        EXPECT_GT(vrml_check::Volume(shape), 0.0) << shape.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, DemoBoard,
                         ::testing::Values(DEMO_CASE{"Compact", "", 14},
                                           DEMO_CASE{"Expanded", "-k", 14}),
                         idf_test::CaseName());

}  // namespace
