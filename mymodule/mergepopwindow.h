// The dialog family: the base with its result protocol, the yes/no question,
// the file settings dialogs, the frame-picking dialogs, the tool parameter
// form, and the file pickers.
#pragma once

#include "mymodule/filedialog.h"
#include "mymodule/popfilesettings.h"
#include "mymodule/popframes.h"
#include "mymodule/popowner.h"
#include "mymodule/popquestion.h"
#include "mymodule/poptools.h"
#include "mymodule/popwindow.h"
