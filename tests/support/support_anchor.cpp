// Keeps the test support library non-empty while it has no helpers of its own.
namespace idf_test_support {
int anchor() {
    return 0;
}
}  // namespace idf_test_support
