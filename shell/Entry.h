// The program entry: reads the command line, runs exactly one mode, returns the exit code.
#pragma once

#include <string>
#include <vector>

namespace corvelle {

class TfmCfg;

// Returns 0 on every path.
int RunProgram(const std::string& commandLine);

// Preview mode: the host window handle is the second argument. Errors leave to the caller.
void RunPreviewMode(const std::vector<std::string>& args);

// Configuration mode up to the modal show: creates the dialog, loads the settings (errors
// dropped), fills the controls from them. The caller shows and frees it.
TfmCfg* CreateConfigurationDialog();
// Configuration mode: the dialog above, shown modally into fmCfg, freed when it closes.
void RunConfigurationMode();

}  // namespace corvelle
