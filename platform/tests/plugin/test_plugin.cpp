// A minimal shared object for the module loader's tests. It calls into the
// C library, so it links a library whose exports are not its own.
#include <cstddef>
#include <cstring>

extern "C" int qvTestPluginAnswer() { return 42; }
extern "C" size_t qvTestPluginLength(const char* s) { return std::strlen(s); }

// Its entry point counts what the loader tells it; its types are the
// loader's (HMODULE, DWORD, LPVOID), so the call is made through the right type.
struct QvModule;
namespace {
int attaches = 0;
int detaches = 0;
}  // namespace
extern "C" int DllMain(QvModule*, unsigned reason, void*) {
  if (reason == 1) ++attaches;
  if (reason == 0) ++detaches;
  return 1;
}
extern "C" int qvTestPluginAttaches() { return attaches; }
extern "C" int qvTestPluginDetaches() { return detaches; }

// A thread routine that runs on in the library until `*go` is set, then
// answers: the library must stay while it runs, whoever frees it.
#include <atomic>
#include <thread>
extern "C" unsigned qvTestPluginAnswerWhenGo(void* go) {
  auto* flag = static_cast<std::atomic<int>*>(go);
  flag->store(1);
  while (flag->load() != 2) std::this_thread::yield();
  return 42;
}
