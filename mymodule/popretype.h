// The column retype dialog: one type box per ticked column, each choice
// turned into one statement converting that column over the frame placeholder.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mycore/requests.h"
#include "mymodule/popwindow.h"

class retypeColumnsSetting : public basePopWindow {
public:
    retypeColumnsSetting(Key k, PopOwner& owner, ColumnLabels v);

    void setup_UI() override;
    void ok();
    void no();

    // Shown type text -> the conversion written ("str", "int", "float").
    using Choices = std::vector<std::pair<std::string, std::string>>;
    static Choices choices(const TextLookup& texts);
    // The conversion for a shown text; a text not among the choices is
    // written as typed (an empty one too).
    static std::string changeSet(const std::string& o, const Choices& choices);
    // texts[i] is the box of v[i]. One statement per column, at its first
    // place, with its last box's text:
    //     placeholder[col] = placeholder[col].apply(lambda x:F(x))
    // the column written with its own literal.
    static RetypeRequest makeRequest(const ColumnLabels& v, const std::vector<std::string>& texts,
                                     const Choices& choices);

    std::optional<RetypeRequest> result;

    ColumnLabels v;
    std::vector<std::pair<ColumnLabel, std::string>> value;  // column -> its box
    std::string ok_button, cancel_button;
};
