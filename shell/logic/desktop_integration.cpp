#include "shell/logic/desktop_integration.h"
