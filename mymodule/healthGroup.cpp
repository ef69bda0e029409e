/*
 * Shows a picture between a hint and a closing button. The constructor fetches the picture text
 * before the layout turns it into an image, an order the layout relies on. Closing by the button
 * drops both text and image.
 */
#include "mymodule/healthGroup.h"

#include "mymodule/QR_images.h"

healthGroup::healthGroup(Key k, PopOwner* owner, std::pair<int, int> the_range) : sitePopWindow(k), range_(the_range) {
    root = owner;
    tcl().call({"wm", "title", window(), word("AD", "healthgroup_title", "祝福天下善良的人们都健康")});
    setup_QR();
}

// Covers windows that go away without passing through exit().
healthGroup::~healthGroup() { releasePhoto(img_gif); }

void healthGroup::setup_QR() { healthQR = QR_images::QR_health(); }

void healthGroup::setup_UI() {
    keepWhileOpen();
    stackRows(range_, row1, row2, row3);
    setup_Health_Window(1);
}

void healthGroup::setup_Health_Window(int /*whichad*/) {
    clearFrame(row1);
    clearFrame(row2);
    clearFrame(row3);

    hint = child(row1, "hint");
    tcl().call({"label", hint, "-text", word("AD", "healthgroup_hint1", "健康最重要，内源性疾病新疗法咨询！"), "-font",
                font("方正黑体", 12), "-fg", "Green"});
    tcl().call({"pack", hint, "-ipady", 10});

    // The previous image is released first, because makePhoto's new name overwrites the only one
    // kept here.
    releasePhoto(img_gif);
    img_gif = makePhoto(healthQR);
    label_img = child(row2, "img");
    tcl().call({"label", label_img, "-image", img_gif});
    tcl().call({"pack", label_img, "-ipady", 20});

    exitButton = child(row3, "exit");
    tcl().call({"button", exitButton, "-bg", "LightGreen", "-text", word("AD", "healthgroup_hint2", kCloseCaption),
                "-width", 50, "-command", command([this] { exit(2); })});
    tcl().call({"pack", exitButton});
}

void healthGroup::exit(int /*id*/) {
    // After this, setup_QR() must run again before the rows can be rebuilt with the picture.
    healthQR.clear();
    releasePhoto(img_gif);
    close();
}
