// Loading and saving the configuration through the profile functions.
#include "base/config.h"

#include "base/profile.h"

void Config::Load() {}
void Config::Save() const {}
