/*
 * Turns ordered JSON values into the text Python's json.dumps would give, and reads and writes
 * catalogue files in that form. dumps() walks the value recursively through writeValue, which
 * hands strings and floats to their own writers and appends everything to one string. Loading
 * parses the whole file at once; loadCatalogueFile adds the checks needed at start-up and returns
 * the version through the same writer.
 */
#include "myutil/dict_save_and_load.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "myutil/atomicfile.h"

namespace {

// The interpreter's repr() of a float: the shortest digits that read back to
// the same value, in fixed notation for exponents -4..15, else d.ddde+XX.
void writeFloat(std::string& out, double v) {
    if (std::isnan(v)) {
        out += "NaN";
        return;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-Infinity" : "Infinity";
        return;
    }
    char buf[64];
    // Without a precision, to_chars gives the fewest digits that read back to the same double.
    // Scientific form is asked for so that digits and exponent can be separated and laid out again
    // below.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string sci(buf, res.ptr);  // e.g. "-1.2345e+02", "3e-01"
    std::string sign;
    if (!sci.empty() && sci[0] == '-') {
        sign = "-";
        sci.erase(0, 1);
    }
    auto epos = sci.find('e');
    std::string mant = sci.substr(0, epos);
    // std::stoi accepts the leading sign, so "+02" gives 2 and "-05" gives -5.
    int exp = std::stoi(sci.substr(epos + 1));
    std::string digits;
    for (char c : mant)
        if (c != '.') digits += c;
    out += sign;
    if (exp >= -4 && exp < 16) {
        // decpt is the number of digits before the decimal point. For 1234.5 the text is
        // "1.2345e+03": the digits are 12345, decpt is 4 and n is 5, so the last branch writes
        // "1234.5".
        int decpt = exp + 1;
        int n = static_cast<int>(digits.size());
        if (decpt <= 0) {
            out += "0.";
            // 0.05 arrives as "5e-02": decpt is -1, so one zero goes between "0." and the digit 5.
            out.append(static_cast<size_t>(-decpt), '0');
            out += digits;
        } else if (decpt >= n) {
            out += digits;
            // 1500 arrives as "1.5e+03": decpt is 4 with two digits, so two zeros are filled in,
            // then ".0", giving "1500.0". The ".0" keeps the number a float when it is read back;
            // zero itself comes out as "0.0".
            out.append(static_cast<size_t>(decpt - n), '0');
            out += ".0";
        } else {
            out += digits.substr(0, static_cast<size_t>(decpt));
            out += '.';
            out += digits.substr(static_cast<size_t>(decpt));
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        char e[16];
        // The exponent has a sign and at least two digits, as in Python: 1e16 gives "1e+16" and
        // 1.5e-7 gives "1.5e-07".
        std::snprintf(e, sizeof e, "e%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
        out += e;
    }
}

void writeU16(std::string& out, unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "\\u%04x", v);
    out += b;
}

// A JSON string as the interpreter writes it with ensure_ascii: printable ASCII
// as it is (but for the quotation mark and the backslash), everything else
// escaped.
void writeString(std::string& out, const std::string& s) {
    out += '"';
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                default:
                    if (c < 0x20 || c == 0x7f)
                        writeU16(out, c);
                    else
                        out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // one UTF-8 sequence
        unsigned cp = 0;
        size_t len = 0;
        if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else {
            throw std::runtime_error("text is not valid UTF-8");
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (i + len > n) throw std::runtime_error("text is not valid UTF-8");
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) throw std::runtime_error("text is not valid UTF-8");
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Smallest code point that needs a sequence of each length, indexed by len. It refuses
        // overlong forms: the bytes C0 80 decode to 0, which is below 0x80. The same condition
        // refuses surrogates and values beyond U+10FFFF.
        static const unsigned minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            throw std::runtime_error("text is not valid UTF-8");
        if (cp < 0x10000) {
            writeU16(out, cp);
        } else {
            // Splits the code point into a surrogate pair of ten bits each. For U+1F600, v is
            // 0xF600; the upper bits 0x3D give d83d and the lower bits 0x200 give de00.
            unsigned v = cp - 0x10000;
            writeU16(out, 0xD800 | (v >> 10));
            writeU16(out, 0xDC00 | (v & 0x3FF));
        }
        i += len;
    }
    out += '"';
}

void writeValue(std::string& out, const ordered_json& j) {
    switch (j.type()) {
        case ordered_json::value_t::object: {
            out += '{';
            bool first = true;
            // ordered_json iterates in insertion order, so the keys are written in the order in
            // which they were read or added.
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (!first) out += ", ";
                first = false;
                writeString(out, it.key());
                out += ": ";
                writeValue(out, it.value());
            }
            out += '}';
            break;
        }
        case ordered_json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& v : j) {
                if (!first) out += ", ";
                first = false;
                writeValue(out, v);
            }
            out += ']';
            break;
        }
        case ordered_json::value_t::string: writeString(out, j.get_ref<const std::string&>()); break;
        case ordered_json::value_t::boolean: out += j.get<bool>() ? "true" : "false"; break;
        case ordered_json::value_t::null: out += "null"; break;
        case ordered_json::value_t::number_integer: out += std::to_string(j.get<std::int64_t>()); break;
        case ordered_json::value_t::number_unsigned: out += std::to_string(j.get<std::uint64_t>()); break;
        case ordered_json::value_t::number_float: writeFloat(out, j.get<double>()); break;
        // Reached by binary and discarded values, which JSON text cannot express.
        default: throw std::runtime_error("value cannot be written as JSON");
    }
}

}  // namespace

std::string OrderedDict_Json::dumps(const ordered_json& d) {
    std::string out;
    writeValue(out, d);
    return out;
}

ordered_json OrderedDict_Json::dict_load_from_json_file(const std::string& from_filename) const {
    std::ifstream in(from_filename, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open catalogue file: " + from_filename);
    std::stringstream ss;
    // An empty file leaves an empty string here, which the parser refuses, so it is reported as
    // invalid JSON.
    ss << in.rdbuf();
    try {
        return ordered_json::parse(ss.str());
    } catch (const ordered_json::exception& e) {
        throw std::runtime_error("catalogue file " + from_filename + " is not valid JSON: " + e.what());
    }
}

void OrderedDict_Json::dict_save_to_json_file(const ordered_json& d, const std::string& to_filename) const {
    // The text is complete before writeText is entered: a value that cannot be written throws
    // while the target file is still untouched.
    atomicfile::writeText(to_filename, dumps(d));
}

namespace catalogue {

ordered_json loadCatalogueFile(const std::string& path, const std::string& versionKey, std::string* version,
                               const std::vector<std::string>& groups) {
    OrderedDict_Json odj;
    ordered_json j = odj.dict_load_from_json_file(path);
    if (!j.is_object()) throw std::runtime_error("catalogue file " + path + " does not hold a JSON object");
    auto v = j.find(versionKey);
    if (v == j.end()) throw std::runtime_error("catalogue file " + path + " has no key " + versionKey);
    // A version given as a string, such as "0.3" in quotes, is refused here.
    if (!v->is_number())
        throw std::runtime_error("catalogue file " + path + ": " + versionKey + " is not a number");
    for (const auto& g : groups) {
        auto it = j.find(g);
        if (it == j.end() || !it->is_object())
            throw std::runtime_error("catalogue file " + path + " has no group " + g);
    }
    // version may be null when the caller only wants the checks. It is set after all of them have
    // passed, so a throw caused by a bad catalogue leaves the caller's string unchanged.
    if (version) *version = OrderedDict_Json::dumps(*v);
    return j;
}

}  // namespace catalogue
