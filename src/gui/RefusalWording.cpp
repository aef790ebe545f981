#include "RefusalWording.h"

#include "fetch/Download.h"
#include "io/ByteSource.h"
#include "prefixes/RouteListBuild.h"
#include "prefixes/ShrinkShare.h"
#include "routeros/V7InputChecks.h"
#include "text/Refusals.h"

#include <string_view>

namespace quendrel {

namespace {

// The core names a file 'so' or so; the window quotes it the Chinese way.
std::string Quoted(std::string_view name) {
    if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') name = name.substr(1, name.size() - 2);
    return "“" + std::string(name) + "”";
}

// The dialog's label for a command-line option the core asks for.
std::string ChoiceLabel(std::string_view option) {
    if (option == "--country") return "国家";
    if (option == "--origin-as") return "源 AS";
    return std::string(option);
}

std::string WhatIsMissing(const IncompleteRequest &refusal) {
    if (refusal.Option() == "--country") {
        return "数据文件 " + Quoted(refusal.Source()) + " 是 RIR 统计数据, 请在“国家”中填写要选取的国家 (如 CN)";
    }
    if (refusal.Option() == "--origin-as") {
        return "数据文件 " + Quoted(refusal.Source()) + " 是 BGP 路由表, 请在“源 AS”中填写要选取的源 AS (如 4134)";
    }
    if (!refusal.Option().empty()) {
        return "数据文件 " + Quoted(refusal.Source()) + " 还需要填写“" + ChoiceLabel(refusal.Option()) + "”";
    }
    return std::string("选择不完整: ") + refusal.what();
}

std::string WhereInTheData(const BadInput &refusal) {
    const InputPlace &place = refusal.Place();
    if (place.source.empty()) return std::string("数据不能使用: ") + refusal.what();
    const std::string file = "数据文件 " + Quoted(place.source);
    if (place.line != 0) return file + " 第 " + std::to_string(place.line) + " 行不能使用: " + refusal.Detail();
    if (place.record != 0) {
        return file + " 第 " + std::to_string(place.record) + " 条记录 (自第 " + std::to_string(place.byte) +
               " 字节起) 不能使用: " + refusal.Detail();
    }
    return file + " 不能使用: " + refusal.Detail();
}

} // namespace

std::string FieldReasonInWindowWords(const FieldRefused &refusal) {
    const auto *rule = dynamic_cast<const v7::V7FieldRefused *>(&refusal);
    if (rule == nullptr) return refusal.Reason();
    const std::string text = Quoted(rule->RejectedText());
    using v7::FieldRule;
    switch (rule->Rule()) {
    case FieldRule::Byte:
        return text + " 不是 0 到 255 的整数";
    case FieldRule::HostPrefix:
        return text + " 不是用点连接的三个 0 到 255 的数, 如 192.168.0 (循环会加上主机号)";
    case FieldRule::Ipv4Address:
        return text + " 不是 IPv4 地址 (用点连接的四个 0 到 255 的数)";
    case FieldRule::Port:
        return text + " 不是 1 到 65535 的端口, 也不是端口范围 (如 8000-8080)";
    case FieldRule::PortRangeOrder:
        return text + " 是起始端口大于结束端口的端口范围";
    case FieldRule::Protocol:
        return text + " 既不是 RouterOS 认识的协议名 (如 tcp 或 udp, 小写), 也不是 0 到 255 的协议号";
    case FieldRule::ProtocolWithoutPorts:
        return text + " 是没有端口的协议; 端口映射需要 tcp、udp、udp-lite、sctp 或 dccp (协议号 6、17、136、132、33)";
    case FieldRule::NegativeFigure:
        return text + " 是负数; 请填写每秒千字节数, 0 表示不限速";
    case FieldRule::PlainDecimal:
        return text + " 不是普通的十进制数 (不能有正负号、空格、前导零或十六进制)";
    case FieldRule::EmptyInterface:
        return "网卡名为空, 不匹配任何网卡";
    case FieldRule::MacAddress:
        return text + " 不是 MAC 地址 (用冒号连接的六组十六进制数)";
    case FieldRule::MulticastMac:
        return text + " 是组播地址 (第一个字节为奇数); 网卡需要单播地址";
    case FieldRule::StartAboveEnd:
        return "起始 " + text + " 大于结束 " + Quoted(rule->OtherText());
    }
    return refusal.Reason();
}

std::string FetchFaultInWindowWords(const fetch::FetchFailed &failed) { return failed.Url() + ": " + failed.Fault(); }

std::string RefusalInWindowWords(const std::exception &refusal) {
    if (const auto *shrink = dynamic_cast<const prefixes::ShrinkRefused *>(&refusal)) {
        return "增量脚本会撤下路由器现有的 " + shrink->family + " 列表 " + prefixes::DecimalText(shrink->held) +
               " 个地址中的 " + prefixes::DecimalText(shrink->withdrawn) + " 个 (" +
               prefixes::ShareText(shrink->ShareTenths()) + "), 超过允许的 " + std::to_string(shrink->allowedPercent) +
               " %; 数据若因下载不完整或筛选有误而缩小, 导入后路由器上的列表会被清空";
    }
    if (dynamic_cast<const prefixes::NothingMatched *>(&refusal) != nullptr) {
        return "数据文件和选择没有选出任何地址块; 空的脚本导入后会删除路由器上这张列表的全部条目, 所以不生成";
    }
    if (const auto *read = dynamic_cast<const io::ReadError *>(&refusal)) {
        return "无法读取数据文件 " + Quoted(read->Place().source) + ": " + read->Reason();
    }
    if (const auto *failed = dynamic_cast<const fetch::FetchFailed *>(&refusal)) {
        return "无法下载 " + FetchFaultInWindowWords(*failed);
    }
    if (const auto *incomplete = dynamic_cast<const IncompleteRequest *>(&refusal)) return WhatIsMissing(*incomplete);
    if (const auto *bad = dynamic_cast<const BadInput *>(&refusal)) return WhereInTheData(*bad);
    if (dynamic_cast<const Refusal *>(&refusal) != nullptr) return std::string("不能生成: ") + refusal.what();
    return std::string("意外错误: ") + refusal.what();
}

} // namespace quendrel
