// The slabforge program writing STEP: the -o extensions, the output file's rules, the closing
// line, and the file read back by Open CASCADE's reader.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <vector>

#include "run_process.h"
#include "step_read.h"

namespace {

using idf_test::PROCESS_OPTIONS;
using idf_test::PROCESS_RESULT;
using idf_test::ReadFileText;
using idf_test::RunProcess;
using idf_test::TEMP_DIR;

const std::string SOURCE_DIR = IDF_SOURCE_DIR;

class StepRun : public ::testing::Test {
protected:
    // ASSERT_TRUE in SetUp keeps the test body from running when a copy fails, so the later
    // listings of the directory can count on exactly demo.emn and demo.emp.
    void SetUp() override {
        for (const char* ext : {".emn", ".emp"}) {
            ASSERT_TRUE(idf_test::WriteFileText(dir.File(std::string("demo") + ext),
                                                ReadFileText(SOURCE_DIR + "/examples/demo" + ext)));
        }
    }

    // The program runs inside the temporary directory, so relative names such as board.step land
    // there and appear bare in its messages. aArgs follow the fixed "-f demo.emn".
    PROCESS_RESULT Run(const std::vector<std::string>& aArgs) {
        std::vector<std::string> args{SLABFORGE_BIN, "-f", "demo.emn"};
        args.insert(args.end(), aArgs.begin(), aArgs.end());
        PROCESS_OPTIONS options;
        options.workDir = dir.Path();
        return RunProcess(args, options);
    }

    TEMP_DIR dir;
};

// Any letter case of either extension.
class StepExtension : public StepRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(StepExtension, WritesACompleteAssemblyUnderTheGivenName) {
    const std::string name = std::string("board.") + GetParam();
    const PROCESS_RESULT r = Run({"-o", name});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Writing file: '" + name + "'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Scene: 10 components, 1 other outline, 30 drilled holes; 2 outlines "
                         "replaced by the placeholder; 0 zero-height outlines and 2 "
                         "placeholders not in the STEP file"),
              std::string::npos)
        << r.err;
    // Nothing on the standard output: Open CASCADE's own reports are kept off it.
    EXPECT_EQ(r.out, "");

    const std::string text = ReadFileText(dir.File(name));
    // rfind with position 0 can match only at the very start, so this checks the opening lines
    // rather than searching the whole text.
    EXPECT_EQ(text.rfind("ISO-10303-21;\nHEADER;\n", 0), 0u);
    EXPECT_NE(text.find("'slabforge "), std::string::npos);
    EXPECT_NE(text.find("AUTOMOTIVE_DESIGN"), std::string::npos);
    EXPECT_NE(text.find("SI_UNIT(.MILLI.,.METRE.)"), std::string::npos);
    const std::string end = "END-ISO-10303-21;\n";
    // Needed before the subtraction below: the sizes are unsigned, so a text shorter than the end
    // mark would wrap round to a huge position and substr would throw.
    ASSERT_GT(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    // Only the inputs and the file itself: the temporary file is gone.
    EXPECT_EQ(idf_test::ListDir(dir.Path()),
              (std::vector<std::string>{name, "demo.emn", "demo.emp"}));

    step_read::READ_STEP read;
    ASSERT_TRUE(step_read::ReadStep(dir.File(name), read));
    EXPECT_EQ(read.root, "demo");
    EXPECT_EQ(read.instances.size(), 12u);
}

INSTANTIATE_TEST_SUITE_P(Cases, StepExtension, ::testing::Values("step", "stp", "STEP", "Stp"));

TEST_F(StepRun, ReplacesAnExistingFileWhole) {
    // One mebibyte of x is far longer than the new file, so writing over the old bytes without
    // cutting the file would leave a tail of them.
    ASSERT_TRUE(idf_test::WriteFileText(dir.File("old.step"), std::string(1 << 20, 'x')));
    ASSERT_EQ(::chmod(dir.File("old.step").c_str(), 0640), 0);
    const PROCESS_RESULT r = Run({"-o", "old.step"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = ReadFileText(dir.File("old.step"));
    // Seventeen x in a row point to the old contents; a single x may well occur in STEP text.
    EXPECT_EQ(text.find('x' + std::string(16, 'x')), std::string::npos);
    EXPECT_EQ(text.rfind("ISO-10303-21;", 0), 0u);
    struct stat st;
    ASSERT_EQ(::stat(dir.File("old.step").c_str(), &st), 0);
    // The mask drops the file type bits of st_mode. The replaced file must keep the mode 0640 set
    // above, not take one from the umask.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(StepRun, ADirectoryInTheWayIsRefusedAndNothingIsLeft) {
    ASSERT_EQ(::mkdir(dir.File("taken.step").c_str(), 0755), 0);
    const PROCESS_RESULT r = Run({"-o", "taken.step"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("Could not open file: 'taken.step'"), std::string::npos) << r.err;
    EXPECT_EQ(idf_test::ListDir(dir.Path()),
              (std::vector<std::string>{"demo.emn", "demo.emp", "taken.step"}));
    // The directory must stay empty as well, which rules out a file having been moved into it
    // instead of refused.
    EXPECT_TRUE(idf_test::ListDir(dir.File("taken.step")).empty());
}

TEST_F(StepRun, AnUnknownExtensionNamesTheStepOnes) {
    const PROCESS_RESULT r = Run({"-o", "board.stq"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find("unknown output format: 'stq' (use .wrl, .glb, .step or .stp)"),
              std::string::npos)
        << r.err;
    // The usage names them too.
    EXPECT_NE((r.out + r.err).find("its extension chooses the format: wrl, glb, step, stp"),
              std::string::npos);
    EXPECT_EQ(idf_test::ListDir(dir.Path()), (std::vector<std::string>{"demo.emn", "demo.emp"}));
}

TEST_F(StepRun, AFileTooLargeToWriteLeavesNothing) {
    // Run() has no way to pass a size limit, so the arguments are built here.
    std::vector<std::string> args{SLABFORGE_BIN, "-f", "demo.emn", "-o", "board.step"};
    PROCESS_OPTIONS options;
    options.workDir = dir.Path();
    // The demo's file is some 130 kB.
    options.fileSizeLimit = 20000;
    const PROCESS_RESULT r = RunProcess(args, options);
    EXPECT_EQ(r.status, 255) << r.err;
    EXPECT_NE(r.err.find("Could not write file: 'board.step'"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Scene written"), std::string::npos) << r.err;
    // Neither a cut-off board.step nor a temporary file may remain.
    EXPECT_EQ(idf_test::ListDir(dir.Path()), (std::vector<std::string>{"demo.emn", "demo.emp"}));
}

// The file's time stamp, masked where a test compares two runs made at different times.
std::string WithoutTimeStamp(std::string aText) {
    // In "FILE_NAME('demo','2023-11-14T22:13:20'," the first ,' after the name opens the stamp.
    // Skipping those 2 characters and masking 19, the length of such a stamp, keeps the text's
    // length. A text without the mark comes back unchanged.
    const std::size_t name = aText.find("FILE_NAME(");
    const std::size_t stamp = name == std::string::npos ? name : aText.find(",'", name);
    if (stamp != std::string::npos) aText.replace(stamp + 2, 19, std::string(19, '?'));
    return aText;
}

// Each run is a new process with its own memory layout: the entities must not follow it.
class StepReproducible : public StepRun, public ::testing::WithParamInterface<const char*> {
protected:
    // Returns the file's text, so it checks with EXPECT: gtest's ASSERT macros need a function
    // returning void. "expanded" adds -k, "compact" runs without it.
    std::string Convert(const std::string& aName, const std::vector<std::string>& aEnv) {
        std::vector<std::string> args{SLABFORGE_BIN, "-f", "demo.emn", "-o", aName};
        if (std::string(GetParam()) == "expanded") args.push_back("-k");
        PROCESS_OPTIONS options;
        options.workDir = dir.Path();
        options.env = aEnv;
        const PROCESS_RESULT r = RunProcess(args, options);
        EXPECT_EQ(r.status, 0) << r.err;
        return ReadFileText(dir.File(aName));
    }
};

TEST_P(StepReproducible, TwoRunsGiveTheSameBytes) {
    // 1700000000 seconds after the start of 1970 is 2023-11-14 22:13:20 UTC, the stamp looked for
    // below.
    const std::vector<std::string> epoch{"SOURCE_DATE_EPOCH=1700000000"};
    const std::string first = Convert("first.step", epoch);
    ASSERT_NE(first.find("FILE_NAME('demo','2023-11-14T22:13:20',"), std::string::npos);
    // The output names differ between the runs, so equal bytes also show that the file's own name
    // is not written into it.
    for (const char* name : {"second.step", "third.step"}) EXPECT_EQ(Convert(name, epoch), first);
    // Without it the file carries the time of the run and is otherwise the same.
    const std::string now = Convert("now.step", {});
    EXPECT_EQ(now.find("2023-11-14T22:13:20"), std::string::npos);
    EXPECT_EQ(WithoutTimeStamp(now), WithoutTimeStamp(first));
}

INSTANTIATE_TEST_SUITE_P(Forms, StepReproducible, ::testing::Values("compact", "expanded"));

TEST_F(StepRun, ASourceDateEpochThatIsNoCountOfSecondsIsNamed) {
    // "17e8" begins with digits, so reading a leading number is not enough; "999999999999" is all
    // digits but lies far past the year 9999. In each case the run still succeeds, with a message
    // about the value.
    for (const char* value : {"soon", "-1", "17e8", "999999999999"}) {
        std::vector<std::string> args{SLABFORGE_BIN, "-f", "demo.emn", "-o", "board.step"};
        PROCESS_OPTIONS options;
        options.workDir = dir.Path();
        options.env = {std::string("SOURCE_DATE_EPOCH=") + value};
        const PROCESS_RESULT r = RunProcess(args, options);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(std::string("SOURCE_DATE_EPOCH is not a count of seconds: '") + value +
                             "'; the STEP file has the current time"),
                  std::string::npos)
            << value << "\n"
            << r.err;
    }
}

TEST_F(StepRun, TheObjectMapIsTheScenes) {
    const PROCESS_RESULT vrml = Run({"-m", "-o", "board.wrl"});
    const PROCESS_RESULT step = Run({"-m", "-o", "board.step"});
    ASSERT_EQ(step.status, 0) << step.err;
    // Without this check two empty maps would count as equal.
    EXPECT_NE(step.out.find("* OBJECTn0 = 'GEOM_0_PN-0'"), std::string::npos) << step.out;
    EXPECT_EQ(step.out, vrml.out);
}

}  // namespace
