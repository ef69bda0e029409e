// The default patterns catalogue: named regular expressions in the
// interpreter's dialect, offered by the pattern filter, extract and replace
// dialogs. The first entries find things inside a text; most entries keyed
// "1-…" check a whole text (anchored with ^ and $). Patterns use non-capturing
// groups unless a group is what an extraction should give.
#include <cstdio>

#include "myutil/default_catalogues.h"

namespace {

// The two keys are the language names themselves. The ordered object keeps Chinese first and
// English second when it is written out.
ordered_json texts(const char* zh, const char* en) {
    ordered_json o = ordered_json::object();
    o["中文"] = zh;
    o["English"] = en;
    return o;
}

// Builds one catalogue entry and stores it under key. All seven texts have the same type, so the
// compiler can't catch a swapped pair: Chinese comes before English, names before notes, and the
// pattern last. Modifiers is left empty, so a pattern that needs a flag has to carry it itself or
// do without it.
void add(ordered_json& m, const char* key, const char* nameZh, const char* nameEn, const char* noteZh,
         const char* noteEn, const char* regex) {
    ordered_json e = ordered_json::object();
    e["Name"] = texts(nameZh, nameEn);
    e["Note"] = texts(noteZh, noteEn);
    e["Regex"] = regex;
    e["Modifiers"] = "";
    // Assigning to a key that is already present replaces that entry, so two add calls with one
    // key would leave just the later one.
    m[key] = std::move(e);
}

}  // namespace

namespace catalogue {

// Builds a new catalogue on each call. Entries keep the order of the add calls below, so moving a
// call moves its entry in the result.
ordered_json defaultRegexMap() {
    ordered_json m = ordered_json::object();
    // The version is a plain number beside the entries in the same object. Code that walks the map
    // meets this member too, and it has no Name, Note or Regex.
    m["RegexMap_Version"] = 0.32;
    // In "-3.14" the optional parts take "-", "3" and ".", and the last \d+ takes "14". In "12"
    // the \d* gives one digit back so that \d+ has something to match. ".5" is taken whole, while
    // "5." gives "5".
    add(m, "数字", "数字", "Number",
        R"re(数字，如"1.1"等)re", "Number,for example 1.1",
        R"re(-?\d*\.?\d+)re");
    // The lookarounds reject both halves of a decimal: in "1.25" the 1 is followed by ".2", the 2
    // is preceded by "1.", and the 5 is preceded by a digit. Without (?!\d), "12.5" would back off
    // and give "1". A minus right after a digit isn't a sign, so "3-4" gives 3 and 4.
    add(m, "整数", "整数", "Integer",
        R"re(整数，如"-12"、"35"等（不取小数中的数字）)re", "Integer, for example -12 or 35 (digits of a decimal number are not taken)",
        R"re((?<!\d)(?<!\d\.)-?\d+(?!\d)(?!\.\d))re");
    add(m, "字母", "字母", "Alphabets",
        R"re(英文字母，如"abc"、"XYZ"等)re", "Alphabets, for example abc or XYZ",
        "[A-Za-z]+");
    // A negated class: it takes one character outside space to \x7f and outside the half-width
    // forms, and the line break is excluded as well. There is no +, so "中a文" gives 中 and 文 as two
    // matches.
    add(m, "全角字符", "全角字符", "2byte Characters",
        "全角字符，一般为中文", "2byte Characters",
        "[^ -\x7f" "｡-ﾟ\n]");
    // The same two ranges, not negated. A line break lies below the space character, so neither
    // this entry nor the one above takes it.
    add(m, "半角字符", "半角字符", "1byte Characters",
        "半角字符，一般为非英文的字母数字标点符号等", "1byte Characters",
        "[ -\x7f" "｡-ﾟ]");
    add(m, "IPV4", "IPV4", "IPV4",
        R"re(字符串包含有IP，如"192.168.1.1"等)re", "The string is include IPV4",
        R"re((?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])(?:\.(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])){3})re");
    add(m, "IPV4-1", "IPV4整段匹配", "IPV4 in all",
        R"re(整个字符串为IP，如"192.168.1.1"等)re", "The string is IPV4",
        R"re(^(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])(?:\.(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])){3}$)re");
    add(m, "IPV6", "IPV6", "IPV6",
        R"re(字符串包含有IPV6地址，如"2001:db8::1"、"fe80::1"等)re", "The string includes an IPV6 address, for example 2001:db8::1",
        R"re((?<![0-9A-Fa-f:])(?:(?:[0-9A-Fa-f]{1,4}:){6}(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])(?:\.(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])){3}|::(?:[Ff]{4}(?::0{1,4})?:)?(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])(?:\.(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])){3}|(?:[0-9A-Fa-f]{1,4}:){7}[0-9A-Fa-f]{1,4}|(?:[0-9A-Fa-f]{1,4}:){1,7}:|(?:[0-9A-Fa-f]{1,4}:){1,6}:[0-9A-Fa-f]{1,4}|(?:[0-9A-Fa-f]{1,4}:){1,5}(?::[0-9A-Fa-f]{1,4}){1,2}|(?:[0-9A-Fa-f]{1,4}:){1,4}(?::[0-9A-Fa-f]{1,4}){1,3}|(?:[0-9A-Fa-f]{1,4}:){1,3}(?::[0-9A-Fa-f]{1,4}){1,4}|(?:[0-9A-Fa-f]{1,4}:){1,2}(?::[0-9A-Fa-f]{1,4}){1,5}|[0-9A-Fa-f]{1,4}:(?::[0-9A-Fa-f]{1,4}){1,6}|:(?:(?::[0-9A-Fa-f]{1,4}){1,7}|:))(?![0-9A-Fa-f:]|\.[0-9]))re");
    add(m, "Email", "电子邮箱", "Email",
        "字符串含有电子邮箱，如someone@example.com", "Email",
        R"re([A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,})re");
    add(m, "Email-1", "电子邮箱", "Email",
        "字符串含有电子邮箱，如someone@example.com", "Email",
        R"re(\w+(?:[-+.]\w+)*@\w+(?:[-.]\w+)*\.\w+(?:[-.]\w+)*)re");
    // Most branches take four digits between the leading 1 and the final six, which makes 11:
    // 13999999999 splits into 1, 3999 and 999999. The branches for 1410, 1440, 1441, 146 and 148
    // take six digits there, so those numbers are 13 long. [^4\D] is a double negative that means
    // a digit other than 4.
    add(m, "Phone", "手机号", "Phone include",
        "字符串包含手机号，如13999999999", "The string includes a phone number",
        R"re((?:\+?86)?1(?:3\d{3}|5[^4\D]\d{2}|8\d{3}|7(?:[0-35-9]\d{2}|4(?:0\d|1[0-2]|9\d))|9[0-35-9]\d{2}|6[2567]\d{2}|4(?:(?:10|4[01])\d{3}|[68]\d{4}|[579]\d{2}))\d{6})re");
    // The body is the one of "Phone" between anchors, so a new number range has to be added to
    // both. "+8613999999999" passes, while "12345678901" fails because no branch starts with 2.
    add(m, "Phone-1", "手机号整段匹配", "Phone in all",
        "整个字符串为手机号，如13999999999", "The String is Phone number",
        R"re(^(?:\+?86)?1(?:3\d{3}|5[^4\D]\d{2}|8\d{3}|7(?:[0-35-9]\d{2}|4(?:0\d|1[0-2]|9\d))|9[0-35-9]\d{2}|6[2567]\d{2}|4(?:(?:10|4[01])\d{3}|[68]\d{4}|[579]\d{2}))\d{6}$)re");
    // Each alternative carries its own anchors, because | binds more loosely than ^ and $. The
    // lengths are 8+2+2+3 = 15 and 6+4+2+2+4 = 18.
    add(m, "身份证", "身份证", "ID in ChinaLand",
        "身份证号", "ID in ChinaLand",
        R"re((^[1-9]\d{7}((0\d)|(1[0-2]))(([012]\d)|3[0-1])\d{3}$)|(^[1-9]\d{5}[1-9]\d{3}((0\d)|(1[0-2]))(([012]\d)|3[0-1])((\d{4})|\d{3}[Xx])$))re");
    // The parts add up to 6+2+2+2+3 = 15 digits. Month and day are tested separately, each against
    // its own range.
    add(m, "身份证-15", "身份证（15位）", "ID in ChinaLand",
        "15位身份证号（6位地区码、6位出生日期yymmdd、3位顺序码）", "ID in ChinaLand, 15 digits",
        R"re(^[1-9]\d{5}\d{2}(?:0[1-9]|1[0-2])(?:0[1-9]|[12]\d|3[01])\d{3}$)re");
    // The parts add up to 6+4+2+2+3+1 = 18, with a year from 1800 to 2099. The last character is
    // tested for its form; the check sum isn't computed.
    add(m, "身份证-18", "身份证（18位）", "ID in ChinaLand",
        "18位身份证号（6位地区码、8位出生日期yyyymmdd、3位顺序码、1位校验码，校验码可为X）", "ID in ChinaLand, 18 characters, the last may be X",
        R"re(^[1-9]\d{5}(?:18|19|20)\d{2}(?:0[1-9]|1[0-2])(?:0[1-9]|[12]\d|3[01])\d{3}[\dXx]$)re");
    // The three lookaheads all start at the beginning and consume nothing, so their order doesn't
    // matter; the last class then sets the permitted characters and the length. "Abcdefg1" passes,
    // and "abcdefg1" fails on the capital letter.
    add(m, "密码强度", "密码强度", "Password Strength",
        "密码须同时含有大写字母、小写字母和数字，不含其他符号，长度8-20位", "Password with upper and lower case letters and digits, no other symbols, 8 to 20 long",
        "^(?=.*[0-9])(?=.*[a-z])(?=.*[A-Z])[A-Za-z0-9]{8,20}$");
    add(m, "中文", "中文", "Chinese",
        R"re(中文汉字，如"数据")re", "Chinese characters",
        R"re([\u4e00-\u9fff]+)re");
    add(m, "英文组合", "英文组合", "Word",
        "由数字、26个英文字母或下划线组成的字符串", "Word",
        R"re(\w+)re");
    // Days 01-28 suit any month, 29 and 30 any month but February, and 31 the long months; year
    // 0000 is barred there. The last part adds February 29 for years ending in a multiple of 4
    // other than 00, or for centuries divisible by 4. So 2024 and 2000 pass, while 1900 fails
    // because neither 00 nor 19 is in the lists.
    add(m, "日期", "日期", "Date",
        "“yyyy-mm-dd“ 格式的日期校验，已考虑平闰年。", "Date",
        "(?:(?!0000)[0-9]{4}-(?:(?:0[1-9]|1[0-2])-(?:0[1-9]|1[0-9]|2[0-8])|(?:0[13-9]|1[0-2])-(?:29|30)|(?:0[13578]|1[02])-31)|(?:[0-9]{2}(?:0[48]|[2468][048]|[13579][26])|(?:0[48]|[2468][048]|[13579][26])00)-02-29)");
    // The lookarounds refuse a number as a whole instead of returning a piece of it. "1,23" gives
    // nothing: the 1 is followed by a comma and a digit, and what comes after the comma is barred
    // by the lookbehind. "12.345" gives nothing either, since every shorter match is followed by
    // another digit or by ".3".
    add(m, "金额", "金额", "Amount",
        R"re(金额，可带负号和千位分隔符，最多两位小数，如"1,234.50"、"-12.5")re", "Amount, may have a minus sign and thousands separators, at most two decimals, for example 1,234.50",
        R"re((?<![\d.,])-?(?:[1-9]\d{0,2}(?:,\d{3})+|[1-9]\d*|0)(?:\.\d{1,2})?(?!\d)(?!\.\d)(?!,\d))re");
    // [^)]*? keeps the search for rv: inside the same pair of brackets. The Trident form needs
    // rv:, so a text with "MSIE 9.0" and a plain "Trident/5.0" gives the MSIE part alone.
    add(m, "IE版本", "IE版本", "IE Version",
        R"re(浏览器标识中的IE版本，如"MSIE 9.0"，IE11为"Trident/7.0; rv:11.0")re", "IE version in a browser identification, for example MSIE 9.0; IE 11 reads Trident/7.0; rv:11.0",
        R"re(MSIE \d+(?:\.\d+)?|Trident/\d+(?:\.\d+)?;[^)]*?rv:\d+(?:\.\d+)?)re");
    // The part after the host must begin with /, ? or #. Spaces, double quotes and angle brackets
    // are in none of the classes, so a link inside a double-quoted HTML attribute ends at the
    // quote.
    add(m, "URL链接", "URL链接", "URL",
        R"re(网址链接，如"https://www.example.com/a?b=1")re", "URL, for example https://www.example.com/a?b=1",
        R"re((?:https?|ftp)://[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*(?::\d+)?(?:[/?#][A-Za-z0-9\-._~:/?#\[\]@!$&'()*+,;=%]*)?)re");
    // The first group is a drive with its colon or one backslash, and another backslash follows,
    // so both "C:\" and "\\server\" can start a match. The extension is fixed in the pattern and
    // has to be edited for another file type.
    add(m, "文件路径及扩展名", "文件路径", "File Extend",
        "windows下文件路径和扩展名（下面的例子中为.txt文件）", "File Extend",
        R"re(([a-zA-Z]\:|\\)\\([^\\]+\\)*[^\/:*?"<>|]+\.txt(l)?)re");
    // The lookahead refuses lengths other than 3 and 6: without it "#12345" would give "#123".
    add(m, "Color Hex Codes", "Color Hex Codes", "Color Hex Codes",
        R"re(网页颜色代码，如"#FF0000"、"#f00")re", "Color hex codes, for example #FF0000 or #f00",
        "#(?:[0-9a-fA-F]{6}|[0-9a-fA-F]{3})(?![0-9a-fA-F])");
    // Letters are written as pairs such as [iI] because the entry has no ignore-case flag. The
    // address group stops at a quote, a space or >, so it works for unquoted attributes as well.
    add(m, "网页图片", "网页图片", "Img",
        R"re(网页中的图片标签，分组为图片地址，如<img src="a.png">)re", R"re(Image tags of a web page; the group is the image address, for example <img src="a.png">)re",
        R"re(<[iI][mM][gG]\b[^>]*?\b[sS][rR][cC]\s*=\s*["']?([^"'\s>]+)["']?[^>]*>)re");
    // Built like the image entry above. The \b after the a keeps tags such as <abbr> out.
    add(m, "页面超链接", "页面超链接", "Hyperlink",
        R"re(网页中的超链接，分组为链接地址，如<a href="https://www.example.com">)re", R"re(Hyperlinks of a web page; the group is the link address, for example <a href="https://www.example.com">)re",
        R"re(<[aA]\b[^>]*?\b[hH][rR][eE][fF]\s*=\s*["']?([^"'\s>]+)["']?[^>]*>)re");
    // The lookahead requires an end to the declaration but leaves it out of the match: "color:
    // red;" gives "color: red". It also skips selectors, since "a:hover {" runs into a brace that
    // is no permitted end.
    add(m, "CSS属性", "CSS属性", "CSS Attribute",
        R"re(CSS属性声明，如"color: red;")re", "CSS declarations, for example color: red;",
        R"re((?<![\w-])-?[A-Za-z][\w-]*\s*:\s*[^;{}]+(?=;|\}|$))re");
    // [\s\S] crosses line breaks without a flag, and the lazy *? stops at the first -->, so two
    // comments stay two matches.
    add(m, "抽取注释", "抽取注释", "HTML Comments",
        R"re(网页中的注释，如"<!-- 注释 -->")re", "HTML comments, for example <!-- note -->",
        R"re(<!--[\s\S]*?-->)re");
    // A letter must follow < or </, so the sign in "1 < 2" is no tag. Attributes need white space
    // before them.
    add(m, "HTML标签", "HTML标签", "HTML tags",
        R"re(网页标签，如"<div class="a">"、"</div>"、"<br/>")re", R"re(HTML tags, for example <div class="a">, </div> or <br/>)re",
        R"re(</?[A-Za-z][\w:-]*(?:\s[^<>]*)?/?>)re");
    // [0-9] takes ASCII digits, whereas \d would also accept digits of other scripts. The + makes
    // an empty text fail.
    add(m, "1-数字", "数字", "Number",
        "数字", "Number",
        "^[0-9]+$");
    add(m, "1-n位数字", "n位数字", "n Number",
        "n位数字（此处为6位，改动{6}中的6即可）", "n Number (here 6: change the 6 in {6})",
        "^[0-9]{6}$");
    add(m, "1-至少n位的数字", "至少n位数字", "at least n Number",
        "至少n位数字（此处为6位，改动{6,}中的6即可）", "at least n Number (here 6: change the 6 in {6,})",
        "^[0-9]{6,}$");
    add(m, "1-m-n位的数字", "m-n位的数字", "m-n Number",
        "m-n位的数字（此处为3-6位，改动{3,6}即可）", "m-n Number (here 3 to 6: change {3,6})",
        "^[0-9]{3,6}$");
    // "0" and "70" pass, "007" fails.
    add(m, "1-零和非零开头的数字", "零和非零开头的数字", "Begin with 0 and Non 0 Number",
        "零和非零开头的数字", "Begin with 0 and Non 0 Number",
        "^(?:0|[1-9][0-9]*)$");
    add(m, "1-非零开头的最多带两位小数的数字", "非零开头的最多带两位小数的数字", "two decimal number ",
        "非零开头的最多带两位小数的数字", "two decimal number",
        R"re(^[1-9][0-9]*(?:\.[0-9]{1,2})?$)re");
    // The decimal part is required here: "-3.25" passes and "3" fails.
    add(m, "1-带1-2位小数的正数或负数", "带1-2位小数的正数或负数", "1-2 decimal Number",
        "带1-2位小数的正数或负数", "1-2 decimal Number",
        R"re(^[+-]?[0-9]+\.[0-9]{1,2}$)re");
    add(m, "1-正数、负数、和小数", "正数、负数、和小数", "Positive, negative, and decimal numbers",
        "正数、负数、和小数", "Positive, negative, and decimal numbers",
        R"re(^[+-]?[0-9]+(?:\.[0-9]+)?$)re");
    // The lookahead rules out zero before the digits are read: "0.00" fails and "0.01" passes.
    add(m, "1-有两位小数的正实数", "有两位小数的正实数", "Positive real numbers with two decimal places",
        "有两位小数的正实数", "Positive real numbers with two decimal places",
        R"re(^(?!0+\.0+$)[0-9]+\.[0-9]{2}$)re");
    add(m, "1-有1~3位小数的正实数", "有1~3位小数的正实数", "Positive real numbers with 1 to 3 decimal places",
        "有1~3位小数的正实数", "Positive real numbers with 1 to 3 decimal places",
        R"re(^(?!0+\.0+$)[0-9]+\.[0-9]{1,3}$)re");
    add(m, "1-非零的正整数", "非零的正整数", "Non-zero positive integers",
        "非零的正整数", "Non-zero positive integers",
        R"re(^\+?[1-9][0-9]*$)re");
    add(m, "1-非零的负整数", "非零的负整数", "Non-zero negative integers",
        "非零的负整数", "Non-zero negative integers",
        "^-[1-9][0-9]*$");
    add(m, "1-非负整数", "非负整数", "Non-negative integers",
        "非负整数", "Non-negative integers",
        R"re(^\+?[0-9]+$)re");
    // The unsigned branch is for zeros alone, so "-5" and "0" pass and "5" fails.
    add(m, "1-非正整数", "非正整数", "Non-positive integer",
        "非正整数", "Non-positive integer",
        "^(?:-[0-9]+|0+)$");
    add(m, "1-非正浮点数", "非正浮点数", "Non-positive floating point numbers",
        "非正浮点数", "Non-positive floating point numbers",
        R"re(^(?:-[0-9]+(?:\.[0-9]+)?|0+(?:\.0+)?)$)re");
    add(m, "1-非负浮点数", "非负浮点数", "Non-negative floating point numbers",
        "非负浮点数", "Non-negative floating point numbers",
        R"re(^\+?[0-9]+(?:\.[0-9]+)?$)re");
    // The lookahead asks for a digit other than zero somewhere: "0.05" passes and "0.00" fails. It
    // stands after the sign because its class has no +.
    add(m, "1-正浮点数", "正浮点数", "Positive Floating Point",
        "正浮点数", "Positive Floating Point",
        R"re(^\+?(?=[0-9.]*[1-9])[0-9]+(?:\.[0-9]+)?$)re");
    add(m, "1-负浮点数", "负浮点数", "Negative floating point numbers",
        "负浮点数", "Negative floating point numbers",
        R"re(^-(?=[0-9.]*[1-9])[0-9]+(?:\.[0-9]+)?$)re");
    // Each branch needs at least one digit, so "5." and ".5" pass but a lone "." doesn't.
    add(m, "1-浮点数", "浮点数", "Floating point",
        R"re(浮点数（可带正负号和科学计数法指数，如"-1.5e3"）)re", "Floating point (sign and exponent allowed, for example -1.5e3)",
        R"re(^[+-]?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][+-]?[0-9]+)?$)re");
    add(m, "1-汉字", "汉字", "Chinese characters",
        "汉字", "Chinese characters",
        R"re(^[\u4e00-\u9fff]+$)re");
    add(m, "1-英文和数字", "英文和数字", "English and numbers",
        "英文和数字", "English and numbers",
        "^[A-Za-z0-9]+$");
    // The dot doesn't match a line break, so a text of several lines fails whatever its length.
    add(m, "1-长度为3-20的所有字符", "长度为3-20的所有字符", "All characters from 3 to 20 in length",
        "长度为3-20的所有字符", "All characters from 3 to 20 in length",
        "^.{3,20}$");
    add(m, "1-由26个英文字母组成的字符串", "由26个英文字母组成的字符串", "String consisting of 26 letters of the alphabet",
        "由26个英文字母组成的字符串", "String consisting of 26 letters of the alphabet",
        "^[A-Za-z]+$");
    add(m, "1-由26个大写英文字母组成的字符串", "由26个大写英文字母组成的字符串", "String consisting of 26 uppercase letters",
        "由26个大写英文字母组成的字符串", "String consisting of 26 uppercase letters",
        "^[A-Z]+$");
    add(m, "1-由26个小写英文字母组成的字符串", "由26个小写英文字母组成的字符串", "String consisting of 26 lowercase letters",
        "由26个小写英文字母组成的字符串", "String consisting of 26 lowercase letters",
        "^[a-z]+$");
    add(m, "1-由数字和26个英文字母组成的字符串", "由数字和26个英文字母组成的字符串", "String consisting of numbers and 26 letters of the alphabet",
        "由数字和26个英文字母组成的字符串", "String consisting of numbers and 26 letters of the alphabet",
        "^[A-Za-z0-9]+$");
    add(m, "1-由数字、26个英文字母或者下划线组成的字符串", "由数字、26个英文字母或者下划线组成的字符串", "Strings consisting of numbers, 26 letters or underscores",
        "由数字、26个英文字母或者下划线组成的字符串", "Strings consisting of numbers, 26 letters or underscores",
        "^[A-Za-z0-9_]+$");
    add(m, "1-中文、英文、数字包括下划线", "中文、英文、数字包括下划线", "Chinese, English, numbers including underscores",
        "中文、英文、数字包括下划线", "Chinese, English, numbers including underscores",
        R"re(^[\u4e00-\u9fffA-Za-z0-9_]+$)re");
    add(m, "1-中文、英文、数字但不包括下划线等符号", "中文、英文、数字但不包括下划线等符号", "Chinese, English, numbers but not underscores and other symbols",
        "中文、英文、数字但不包括下划线等符号", "Chinese, English, numbers but not underscores and other symbols",
        R"re(^[\u4e00-\u9fffA-Za-z0-9]+$)re");
    // A single match anywhere is enough, hence no anchors. The ^ is escaped because at the start
    // of a class it would negate it.
    add(m, R"re(1-可以输入含有^%&',;=?$"等字符)re", R"re(可以输入含有^%&',;=?$"等字符)re", R"re(You can enter characters containing ^%&',;=? $" and other characters)re",
        R"re(含有^%&',;=?$"等字符中的任意一个)re", R"re(Contains any of the characters ^%&',;=?$")re",
        R"re([\^%&',;=?$"])re");
    // With * an empty text passes too.
    add(m, "1-禁止输入含有~的字符", "禁止输入含有~的字符", "Prohibit the input of characters containing ~",
        "不含~的字符串", "Text without ~",
        "^[^~]*$");
    add(m, "1-Email地址", "Email地址", "Email",
        "Email地址", "Email",
        R"re(^[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,}$)re");
    // The lookahead limits the whole name to 253 characters. A label is one letter or digit, or
    // two of them with up to 61 characters between, so 1+61+1 = 63 at most, and a hyphen can't
    // stand at either end.
    add(m, "1-域名", "域名", "Domain Name",
        R"re(域名，如"www.example.com")re", "Domain Name, for example www.example.com",
        R"re(^(?=.{1,253}$)(?:[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?\.)+[A-Za-z]{2,63}$)re");
    add(m, "1-InternetURL", "InternetURL", "InternetURL",
        "InternetURL", "InternetURL",
        R"re(^(?:https?|ftp)://[^\s/?#]+(?:[/?#]\S*)?$)re");
    // The digits add up to 1+1+9 = 11. Any second digit from 3 to 9 is accepted, which is wider
    // than the branches of "Phone-1".
    add(m, "1-手机号码", "手机号码", "Mobile",
        "手机号码（11位，可带+86或86）", "Mobile (11 digits, +86 or 86 allowed before)",
        R"re(^(?:\+?86)?1[3-9][0-9]{9}$)re");
    // Both brackets belong to one alternative and the hyphen to the other, so "(010-12345678"
    // fails.
    add(m, "1-电话号码", "电话号码", "Phone",
        R"re(电话号码，如"010-12345678"、"(0571)1234567"、"12345678")re", "Phone, for example 010-12345678, (0571)1234567 or 12345678",
        R"re(^(?:\(0[0-9]{2,3}\)|0[0-9]{2,3}-)?[0-9]{7,8}$)re");
    add(m, "1-国内电话号码", "国内电话号码", "China Phone",
        "国内电话号码(0512-6543210、021-87654321)", "China Phone(0512-6543210、021-87654321)",
        R"re(\d{3}-\d{8}|\d{4}-\d{7})re");
    add(m, "1-身份证号(15位、18位数字)", "身份证号(15位、18位数字)", "ID(15、18)",
        "身份证号(15位、18位数字)", "ID(15、18)",
        "^(?:[0-9]{15}|[0-9]{18})$");
    add(m, "1-短身份证号码", "短身份证号码", "ID(Number、End with X)",
        "短身份证号码(数字、字母x结尾)", "ID(Number、End with X)",
        "^[0-9]{7,18}[xX]?$");
    // The first letter counts towards the length: 1+4 = 5 up to 1+15 = 16.
    add(m, "1-帐号是否合法", "帐号是否合法", "Account",
        "帐号是否合法(字母开头，5-16位，只含字母、数字和下划线)", "Account (a letter first, 5 to 16 letters, digits or underscores)",
        "^[A-Za-z][A-Za-z0-9_]{4,15}$");
    add(m, "1-密码", "密码", "Password",
        "密码(字母开头，6-18位，只含字母、数字和下划线)", "Password (a letter first, 6 to 18 letters, digits or underscores)",
        "^[A-Za-z][A-Za-z0-9_]{5,17}$");
    // Differs from 密码强度 in that the final .{8,} admits symbols and has no upper limit, and the
    // fourth lookahead demands one. "Abcdef1!" passes with exactly 8 characters.
    add(m, "1-强密码", "强密码", "Strong Password",
        "强密码(至少8位，须同时含有大写字母、小写字母、数字和其他符号)", "Strong Password (at least 8 long, with upper and lower case letters, digits and other symbols)",
        "^(?=.*[0-9])(?=.*[a-z])(?=.*[A-Z])(?=.*[^A-Za-z0-9]).{8,}$");
    // Month and day are tested as ranges, without regard to each other; the entry 日期 is the one
    // that knows month lengths and leap years.
    add(m, "1-日期格式", "日期格式", "Date",
        R"re(日期格式，如"2024-1-31"、"2024-01-31")re", "Date, for example 2024-01-31",
        "^[0-9]{4}-(?:0?[1-9]|1[0-2])-(?:0?[1-9]|[12][0-9]|3[01])$");
    // On "12" the first branch takes the 1, fails at $, and the second branch then matches.
    add(m, "1-一年的12个月", "一年的12个月", "Month",
        "一年的12个月(01～09和1～12)", "Month (01 to 09 and 1 to 12)",
        "^(?:0?[1-9]|1[0-2])$");
    add(m, "1-一个月的31天", "一个月的31天", "Day",
        "一个月的31天(01～09和1～31)", "Day (01 to 09 and 1 to 31)",
        "^(?:0?[1-9]|[12][0-9]|3[01])$");
    // The first of eight steps that build on one another. It takes "10000" but no comma or
    // decimals; "10,000.00" passes from step 7 on, and step 8 takes both spellings.
    add(m, "1-钱的输入格式", "钱的输入格式", "Money",
        R"re(有四种钱的表示形式我们可以接受:"10000.00" 和 "10,000.00", 和没有 "分" 的 "10000" 和 "10,000")re", "Money",
        "^[1-9][0-9]*$");
    add(m, "1-钱的输入格式2", "钱的输入格式2", "Money2",
        R"re(先从整数说起：上一个格式只收不以0开头的数字，单独一个"0"也就通不过，所以改为收一个0或者不以0开头的数字)re", "Money2",
        "^(?:0|[1-9][0-9]*)$");
    // The minus sits inside the second branch, so "-5" passes and "-0" fails.
    add(m, "1-钱的输入格式3", "钱的输入格式3", "Money3",
        "在此基础上，不以0开头的数字前面还可以带一个负号", "Money3",
        "^(?:0|-?[1-9][0-9]*)$");
    add(m, "1-钱的输入格式4", "钱的输入格式4", "Money4",
        R"re(钱一般不是负的，去掉负号，也不再管开头的0；再加上可选的小数部分，小数点后至少一位，所以"10."通不过，"10"和"10.2"可以)re", "Money4",
        R"re(^[0-9]+(?:\.[0-9]+)?$)re");
    add(m, "1-钱的输入格式5", "钱的输入格式5", "Money5",
        "要求有小数时必须是两位", "Money5",
        R"re(^[0-9]+(?:\.[0-9]{2})?$)re");
    add(m, "1-钱的输入格式6", "钱的输入格式6", "Money6",
        "两位太严格的话，允许一到两位小数", "Money6",
        R"re(^[0-9]+(?:\.[0-9]{1,2})?$)re");
    add(m, "1-钱的输入格式7", "钱的输入格式7", "Money7",
        R"re(再考虑千位分隔的逗号：一到三位数字，后面跟任意组"逗号+三位数字")re", "Money7",
        R"re(^[0-9]{1,3}(?:,[0-9]{3})*(?:\.[0-9]{1,2})?$)re");
    add(m, "1-钱的输入格式8", "钱的输入格式8", "Money8",
        "最后让逗号成为可选：整数部分可以是连续的数字，也可以是用逗号分成三位一组的数字", "Money8",
        R"re(^(?:[0-9]+|[0-9]{1,3}(?:,[0-9]{3})*)(?:\.[0-9]{1,2})?$)re");
    add(m, "1-xml文件", "xml文件", "xml file",
        R"re(xml文件名，如"data.xml")re", "xml file name, for example data.xml",
        R"re(^[^\\/:*?"<>|\r\n]+\.[xX][mM][lL]$)re");
    add(m, "1-中文字符", "中文字符", "Chinese",
        "中文字符", "Chinese",
        R"re([\u4e00-\u9fff]+)re");
    add(m, "1-双字节字符", "双字节字符", "Double-byte characters",
        "双字节字符(包括汉字在内)", "Double-byte characters (Chinese included)",
        R"re([^\x00-\xff]+)re");
    // (?m) is written into the pattern because Modifiers is empty; it lets ^ match at each line
    // start. The line break is part of the match, so replacing it with nothing turns "a\n\nb" into
    // "a\nb".
    add(m, "1-空白行", "空白行", "Blank",
        "空白行(只有空格或制表符的行，连同其换行符)", "Blank lines (only blanks or tabs, with their line break)",
        R"re((?m)^[ \t\r]*\n)re");
    // The text between the tags may not contain <, so nested markup gives the innermost element:
    // "<p>a<b>c</b></p>" gives "<b>c</b>".
    add(m, "1-HTML标记", "HTML标记", "HTML",
        R"re(成对的HTML标记及其中的文字，如"<b>粗体</b>"，或自闭合的标记，如"<br/>")re", "HTML element with its text, for example <b>bold</b>, or a self-closing tag such as <br/>",
        R"re(<[A-Za-z][\w:-]*(?:\s[^<>]*)?>[^<]*</[A-Za-z][\w:-]*\s*>|<[A-Za-z][\w:-]*(?:\s[^<>]*)?/>)re");
    // The two ends are separate matches, so trimming takes a replacement of all matches, not just
    // the first.
    add(m, "1-首尾空白字符", "首尾空白字符", "First and last blank characters",
        "首尾空白字符的正则表达式", "First and last blank characters",
        R"re(^\s+|\s+$)re");
    add(m, "1-腾讯QQ号", "腾讯QQ号", "QQ",
        "腾讯QQ号(腾讯QQ号从10000开始)", "QQ",
        "[1-9][0-9]{4,}");
    add(m, "1-中国邮政编码", "中国邮政编码", "China Post Code",
        "中国邮政编码(6位数字)", "China Post Code (6 digits)",
        "^[1-9][0-9]{5}$");
    // The same pattern as IPV4-1; a change to one belongs in the other as well.
    add(m, "1-IP地址", "IP地址", "IP",
        "IP地址", "IP",
        R"re(^(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])(?:\.(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])){3}$)re");
    add(m, "1-IP地址2", "IP地址2", "IP2",
        "IP地址2", "IP2",
        R"re(((?:(?:25[0-5]|2[0-4]\d|[01]?\d?\d)\.){3}(?:25[0-5]|2[0-4]\d|[01]?\d?\d)))re");
    return m;
}

}  // namespace catalogue

// The message is printed after the save call has returned, and flushed so that it shows at once
// even when the output goes to a pipe.
void regex_map_creator(const std::string& path) {
    OrderedDict_Json().dict_save_to_json_file(catalogue::defaultRegexMap(), path);
    std::printf("已生成RegexMap\n");
    std::fflush(stdout);
}
