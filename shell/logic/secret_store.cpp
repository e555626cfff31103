#include "shell/logic/secret_store.h"
