// Build settings: fixed when the program is built, never written.
#pragma once

#include <string>

#ifndef ZERAV_REGEX_LOCAL_SERVER
#define ZERAV_REGEX_LOCAL_SERVER 0
#endif

struct mySettingConfig {
    static constexpr bool is_show_ad_buttons = true;
    // The update reminder shows once local time is past this moment.
    static constexpr const char* last_time = "2044-12-31 23:59:59";
    static constexpr const char* last_time_format = "%Y-%m-%d %H:%M:%S";
    static constexpr const char* mysite = "https://datazerav.example.com";
    static constexpr const char* mypaypal = "https://datazerav.example.com/regex_en";
    static constexpr const char* myToolsMapJsonUrl = "https://datazerav.example.com/data.zerav/tools_map.json";
    static constexpr const char* myToolsMapJson = "./mydata/tools_map.json";
    static constexpr const char* myRegexMapJsonUrl = "https://datazerav.example.com/data.zerav/regex_map.json";
    static constexpr const char* myRegexMapJson = "./mydata/regex_map.json";
    // Ed25519 public key (raw 32 bytes, base64) that a downloaded catalogue's
    // signature must verify against; the private key is kept off the repository.
    static constexpr const char* catalogue_public_key = "9yk1wg9hP1dGVxSWL//6suiTjtLXM4IYpY600ffv4TM=";
    // The local regex service (off unless built with ZERAV_REGEX_LOCAL_SERVER=ON).
    static constexpr bool regex_Local_Server = ZERAV_REGEX_LOCAL_SERVER != 0;
    static constexpr const char* regex_Local_Url = "http://127.0.0.1";
    static constexpr const char* regex_zerav_url = "https://datazerav.example.com/regex";
};
