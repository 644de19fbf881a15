// A minimal shared object for the module loader's tests.
extern "C" int qvTestPluginAnswer() { return 42; }
