#pragma once

// The module's headless windows under the platform header's name: the validator's panel access,
// written against Win32, drives them in a program that links the module.
#include "ui/win32_compat.h"
