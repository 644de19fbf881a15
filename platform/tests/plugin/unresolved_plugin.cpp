// A shared object that needs a function no library provides: loading it
// must fail as a library with a missing import does.
extern "C" int qvNoSuchImport();
extern "C" int qvUnresolvedAnswer() { return qvNoSuchImport(); }
