#include "shell/logic/guide_settings.h"
