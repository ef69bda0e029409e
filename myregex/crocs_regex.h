// From expression text to a regular expression: the text is read by the
// expression grammar (expression_parser.h), which refuses everything but calls
// of the pattern class names with literal arguments, and the calls are then
// made on the pattern classes (pattern_classes.h). Nothing in the text is run
// as code, and no interpreter is involved.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "myregex/pattern_classes.h"

class Nodes_Expression_to_Regex {
public:
    // Keeps the text and evaluates a copy without the blanks and tabs around
    // it. Throws RegexSyntaxError for text that is not expression syntax,
    // RegexError for a refused construct or name (before anything is called)
    // and for a class called with arguments it does not take.
    explicit Nodes_Expression_to_Regex(std::string expression);

    // The regular expression; may be empty or only blanks. Throws RegexError
    // when the value cannot be rendered.
    std::string mkregex() const { return patternclass::mkregex(e); }
    // The regular expression and a text it is built to match.
    nlohmann::ordered_json test() const;
    // A text the pattern is built to match (see patternclass::hits).
    std::string hits() const { return patternclass::hits(e); }
    // The value written back as expression text.
    std::string mkcode() const { return patternclass::mkcode(e); }

    const std::string the_expression;
    patternclass::Value e;
};
