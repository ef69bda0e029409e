#include "mymodule/supportMe.h"

#include "mymodule/QR_images.h"

supportMe::supportMe(Key k, PopOwner* owner, std::pair<int, int> range) : sitePopWindow(k) {
    root = owner;
    tcl().call({"wm", "title", window(), word("Support", "support_me_title", "帮助到您了吗？支持下我吧！")});
    the_range = range;
    setup_QR();
}

supportMe::~supportMe() { releasePhoto(img_gif); }

void supportMe::setup_QR() {
    const int lang = root ? root->languageIndex() : 0;
    if (lang == 0)
        support_QRs = {QR_images::QR_weixin(), QR_images::QR_zhifubao()};
    else
        support_QRs = {QR_images::QR_weixin(),   QR_images::QR_zhifubao(), QR_images::QR_bitcoin(),
                       QR_images::QR_ethereum(), QR_images::QR_dogecoin(), QR_images::QR_litecoin(),
                       QR_images::QR_solana()};
}

void supportMe::setup_UI() {
    keepWhileOpen();
    stackRows(the_range, row1, row2, row3);
    setup_Support(0);
}

void supportMe::setup_Support(int whichad) {
    clearFrame(row1);
    clearFrame(row2);
    clearFrame(row3);

    // Greetings and captions have no built-in text: they come from the
    // language tables in either language (empty when missing there).
    hint = child(row1, "hint");
    tcl().call({"label", hint, "-text", word("Support", "support_me_greeting" + std::to_string(whichad), ""),
                "-font", font("方正黑体", 12, "bold")});
    tcl().call({"pack", hint});

    // Decoded anew at every switch; the picture shown before is released.
    std::string shown = makePhoto(support_QRs.at(static_cast<size_t>(whichad)));
    releasePhoto(img_gif);
    img_gif = shown;
    label_img = child(row1, "img");
    tcl().call({"label", label_img, "-image", img_gif});
    tcl().call({"pack", label_img});

    for (size_t i = 0; i < support_QRs.size(); ++i) {
        const int id = static_cast<int>(i);
        std::string b = child(row2, "choice" + std::to_string(i));
        // A narrow inner margin (the X11 default is 3 mm a side) lets seven
        // captions share a 400-pixel row in equal parts.
        tcl().call({"button", b, "-bg", "LightBlue", "-text", word("Support", "support_me_type" + std::to_string(i), ""),
                    "-padx", 1, "-command", command([this, id] { changeSupportType(id); })});
        tcl().call({"pack", b, "-side", "left", "-fill", "x", "-expand", 1, "-padx", 1});
    }

    exitButton = child(row3, "exit");
    tcl().call({"button", exitButton, "-bg", "White", "-text", word("Support", "support_me_exit", "直接退出"), "-width",
                30, "-command", command([this] { exit(2); })});
    tcl().call({"pack", exitButton});
}

void supportMe::changeSupportType(int id) { setup_Support(id); }

void supportMe::exit(int /*id*/) {
    releasePhoto(img_gif);
    endApplication();
}
