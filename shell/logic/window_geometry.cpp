#include "shell/logic/window_geometry.h"
