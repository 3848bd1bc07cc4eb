// Keeps the support library non-empty while its other pieces come and go.
namespace tarvu::testing {
int supportAnchor() {
    return 0;
}
} // namespace tarvu::testing
