#include "shell/logic/web_commands.h"
