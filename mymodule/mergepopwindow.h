// The dialog family: the base with its result protocol, the yes/no question,
// the file settings dialogs, the frame-picking dialogs, the tool parameter
// form, the file pickers, and the windows around the data work (exit
// question, licence, support and group windows).
#pragma once

#include "mymodule/LicenseShow.h"
#include "mymodule/directExit.h"
#include "mymodule/filedialog.h"
#include "mymodule/healthGroup.h"
#include "mymodule/popfilesettings.h"
#include "mymodule/popframes.h"
#include "mymodule/popowner.h"
#include "mymodule/popquestion.h"
#include "mymodule/poptools.h"
#include "mymodule/popwindow.h"
#include "mymodule/supportMe.h"
