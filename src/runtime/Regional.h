#pragma once
// The regional settings the run time formats dates and amounts with. Defaults are those of the
// stores' systems, Traditional Chinese (Taiwan); nothing reads the Linux locale.

#include <array>
#include <string>

namespace tv {

struct Regional {
    // Patterns of the date engine; the long date and both time forms are 24-hour store set-ups.
    std::string shortDate = "yyyy/M/d";
    std::string longDate = "yyyy年M月d日";
    std::string mediumDate = "yy-mmm-dd";
    std::string longTime = "HH:mm:ss";
    std::string mediumTime = "AMPM hh:nn";
    std::string dateSep = "/";
    std::string timeSep = ":";
    std::string amText = "上午";
    std::string pmText = "下午";
    std::array<std::string, 12> monthNames = {"一月", "二月", "三月", "四月", "五月",   "六月",
                                              "七月", "八月", "九月", "十月", "十一月", "十二月"};
    std::array<std::string, 12> monthAbbrevs = monthNames;
    std::array<std::string, 7> dayNames = {"星期日", "星期一", "星期二", "星期三",
                                           "星期四", "星期五", "星期六"};
    std::array<std::string, 7> dayAbbrevs = {"週日", "週一", "週二", "週三",
                                             "週四", "週五", "週六"};
    // Amounts: the symbol in front, two decimals, a minus sign before the symbol.
    std::string currencySymbol = "NT$";
    int currencyDigits = 2;
};

Regional& regional();

}  // namespace tv
