// Anchor of the test-support library.
namespace {
[[maybe_unused]] int kTestSupportAnchor = 0;
}
