/*
 * Holds one address, preset from mySettingConfig and replaceable before it is opened.
 */
#include "mymodule/AD.h"

#include "mycore/mySetting.h"
#include "myutil/browser.h"

AD::AD() : mylink(mySettingConfig::mysite) {}

void AD::setAdLink(const std::string& mlink) { mylink = mlink; }

void AD::popAdwithLink() { browser::open(mylink); }
