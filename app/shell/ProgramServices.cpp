#include "shell/ProgramServices.h"

namespace {

CProgramServices gServices;

}  // namespace

CProgramServices& ProgramServices() { return gServices; }
