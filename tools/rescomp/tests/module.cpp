// A shared object whose only content is its embedded resources.
extern "C" __attribute__((visibility("default"))) int qvStringModuleMarker() { return 1; }
