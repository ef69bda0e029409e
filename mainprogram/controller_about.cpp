// The about, licence, support, group and exit windows, the update reminder
// and the links to the maker's site.
#include <stdexcept>

#include "mainprogram/controller.h"
#include "mainprogram/mygui.h"
#include "mymodule/AD.h"
#include "mymodule/LicenseShow.h"
#include "mymodule/directExit.h"
#include "mymodule/getWebInfo.h"
#include "mymodule/healthGroup.h"
#include "mymodule/supportMe.h"
#include "myutil/log.h"
#include "myutil/msgbox.h"

namespace {

void openLink(const std::string& link) {
    AD ad;
    ad.setAdLink(link);
    ad.popAdwithLink();
}

}  // namespace

void GuiPandasDataCreator::About() {
    if (languageIndex() == 0)
        basePopWindow::create<supportMe>(this);
    else
        openLink(mypaypal);
}

void GuiPandasDataCreator::License() { basePopWindow::create<LicenseShow>(); }

void GuiPandasDataCreator::Support() { basePopWindow::create<supportMe>(this); }

void GuiPandasDataCreator::Support_Exit() { basePopWindow::create<supportMe>(this, std::pair<int, int>{400, 480}); }

void GuiPandasDataCreator::Direct_Exit() {
    std::string title = getLanguageWord("Pop_Hints", "exit_title", "退出Data.zerav");
    std::string question = getLanguageWord("Pop_Hints", "exit_hint", "重要文件退出前请保存，您确定要退出吗？");
    std::string no = getLanguageWord("Pop_Hints", "askyesno_no", "取消");
    std::string yes = getLanguageWord("Pop_Hints", "askyesno_yes", "确定");
    basePopWindow::create<directExit>(this, title, question, no, yes);
}

void GuiPandasDataCreator::HealthGroup() { basePopWindow::create<healthGroup>(this, std::pair<int, int>{500, 480}); }

bool GuiPandasDataCreator::hintToUpdate() {
    // Compared at the clock's own precision (the reminder date itself is not
    // past, a microsecond later is), in whole seconds first so that a date
    // beyond the clock's range never overflows.
    const auto since = now().time_since_epoch();
    const auto whole = std::chrono::floor<std::chrono::seconds>(since);
    const long long secs = whole.count();
    const long long due = my_mainfunctions.lasttime;
    if (secs < due || (secs == due && since == whole)) return false;
    if (msgbox::askYesNo(parentWindow(), getLanguageWord("Pop_Hints", "version_title", "更新版本"),
                         getLanguageWord("Pop_Hints", "version_hint", "版本已经落后，马上获取最新版本？")))
        popMySite();
    return true;
}

void GuiPandasDataCreator::popMySite() { openLink(mysite); }

void GuiPandasDataCreator::popOtherSite(const std::map<std::string, std::string>& otherurl) {
    const int lang = languageIndex();
    if (lang == 0)
        openLink(otherurl.at("0"));
    else if (lang == 1)
        openLink(otherurl.at("1"));
}

void GuiPandasDataCreator::MyAD() {
    // Whatever fails on the way (the page, its anchors, the link itself) ends
    // in the maker's home page, without a message.
    try {
        std::string link = mysite;
        getWebInfo reader(mysite);
        HtmlDocument page = reader.getHtmlBeautifulSoupData();
        const std::string lang = std::to_string(languageIndex());
        const std::string version = mygui ? mygui->version : std::string();
        // All three searches run; the first that finds anything decides.
        std::vector<std::vector<HtmlElement>> found;
        for (const std::string& id : {"data.zerav_zero_" + lang, version + "_" + lang, "data.zerav_ad_" + lang})
            found.push_back(reader.getSpecialLink(page, "a", {{"id", id}}));
        for (const auto& anchors : found) {
            if (anchors.empty()) continue;
            auto href = anchors.back().attr("href");
            if (!href) throw std::runtime_error("the announced anchor has no href");
            link = *href;
            break;
        }
        // A page may announce anything; only a web address goes to the browser.
        if (!isWebAddress(link)) throw std::runtime_error("not a web address: " + link);
        zlog::info("获得广告链接为：" + link);
        openLink(link);
        return;
    } catch (const std::exception&) {
    }
    openLink(mysite);
}
