// The wizard frame (CWizard) of the headless setup program: it owns the
// command interpreter, runs commands at once, records what a run installed
// and runs the end command section of the setup mode. Its windows and pages
// belong to the wizard's own issue.
#pragma once

#include <memory>
#include <string>

#include "platform/types.h"

class CCmdOperator;

class CWizard {
 public:
  CWizard();
  virtual ~CWizard();
  CWizard(const CWizard&) = delete;
  CWizard& operator=(const CWizard&) = delete;

  // The interpreter's result; 0 for an empty or missing type. Each text is
  // cut to 16,383 characters.
  bool ExecuteCommand(const char* type, const char* p1 = nullptr, const char* p2 = nullptr,
                      const char* p3 = nullptr, const char* p4 = nullptr, const char* p5 = nullptr);
  void RunEndCommand();
  bool SaveInstalledInfo();

  void SetStartSection(const std::string& section) { startSection_ = section; }
  const std::string& GetStartSection() const { return startSection_; }
  CCmdOperator& commands() { return *operator_; }

 private:
  std::string startSection_;
  std::unique_ptr<CCmdOperator> operator_;
};
