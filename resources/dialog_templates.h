// The dialog templates the program carries as data: control ids, kinds,
// Japanese texts and places in dialog units.
#pragma once

#include "platform/dialogs.h"

constexpr int kColourDialogId = 218;
constexpr int kProgressDialogId = 222;

// The template of that number, or nullptr.
const DialogTemplate* LoadDialogTemplate(int id);
