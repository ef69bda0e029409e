// Streaming conversion of a text file from one encoding to another (iconv),
// for the encodings DuckDB's reader does not know (gbk, gb18030, big5, ...)
// and for writing CSV in an encoding other than UTF-8.
#pragma once

#include <string>

#include "mycore/DuckResult.h"

// The file's bytes cannot be read in the encoding given (what Python calls a
// UnicodeDecodeError): the engine may try another encoding.
struct DuckDecodeError : DuckError {
    using DuckError::DuckError;
};
// A text cannot be written in the encoding asked for.
struct DuckEncodeError : DuckError {
    using DuckError::DuckError;
};

// The encoding DuckDB's CSV reader reads itself ("utf-8", "latin-1",
// "utf-16"), or "" when the text must be converted to UTF-8 first. `name` is
// a codec name as Python writes it ("gbk", "UTF8", "iso8859_1", ...).
std::string duckReaderEncoding(const std::string& name);

// Converts `from` (in encoding `fromEnc`) into `to` (in `toEnc`), holding
// only a buffer in memory. A byte sequence that is no text of `fromEnc`
// throws DuckDecodeError naming the encoding and its byte offset; a character
// `toEnc` cannot hold throws DuckEncodeError; an encoding iconv does not know
// throws DuckError. With crlf, every line feed written becomes CR LF.
void duckRecodeFile(const std::string& from, const std::string& fromEnc, const std::string& to,
                    const std::string& toEnc, bool crlf = false);
