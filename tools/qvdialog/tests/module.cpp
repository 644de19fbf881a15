// A shared object whose only content is its embedded dialog resources.
extern "C" __attribute__((visibility("default"))) int qvDialogModuleMarker() { return 1; }
