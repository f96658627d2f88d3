#pragma once
// The hostile sample set: the sample hosts with every string a view shows (names, titles, texts,
// messages, errors, commands, paths) turned into markup aimed at 127.0.0.1:`port` (an image, a
// link, a font, bold), with control characters, a right-to-left override and now and then a
// 100,000-character line. Views must show all of it as characters and reach nothing. Only the
// screenshot mode and the tests use it.

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include <QString>

#include "MGKit/Records/Coding.hpp"
#include "MGKit/Records/HostSnapshot.hpp"

namespace mgkit::HostileSample {

// The port the sample hosts aim at when they are built hostile; 0: the plain sample.
inline quint16 port = 0;

inline QString text(const std::string& original, quint16 port, bool longLine) {
    QString out = QStringLiteral("<img src=\"http://127.0.0.1:%1/n.png\"><b>%2</b> <font size=7>big</font> "
                                 "<a href=\"http://127.0.0.1:%1/\">link</a> \x01\x1b[31m \u202Eevil")
                      .arg(QString::number(port), QString::fromStdString(original));
    if (longLine) out += QString(100000, QLatin1Char('w'));
    return out;
}

namespace detail {

// Keys whose strings a view shows.
inline bool shownKey(std::string_view key) {
    static constexpr std::string_view endings[] = {"name", "Name", "title", "Title", "text", "Text", "message", "Message",
                                                   "description", "Description", "summary", "Summary", "label", "Label",
                                                   "error", "Error", "detail", "Detail", "headline", "body", "caption",
                                                   "hint", "question", "reason", "command", "output", "Output", "prompt",
                                                   "Prompt", "placeholder", "path", "Path", "responsibility", "sender"};
    return std::any_of(std::begin(endings), std::end(endings), [&](std::string_view e) { return key.ends_with(e); });
}

inline void markUp(mg_proto::json::Value& v, std::string_view key, quint16 port, int& count) {
    if (v.is_object()) {
        for (auto& [k, child] : v.as_object()) markUp(child, k, port, count);
    } else if (v.is_array()) {
        for (auto& child : v.as_array()) markUp(child, key, port, count);
    } else if (v.is_string() && shownKey(key) && !v.as_string().empty()) {
        v = text(std::string(v.as_string()), port, ++count % 9 == 0).toStdString();
    }
}

} // namespace detail

namespace detail {

// A table as large as a host takes in a panel body: 2,100 rows of 30 cells, the first row's
// cells marked up.
inline mg_proto::panel::PanelNode bigTable(quint16 port) {
    using Node = mg_proto::panel::PanelNode;
    Node::Table t;
    t.id = "hostile-table";
    for (int c = 0; c < 30; ++c) t.columns.push_back(text("column " + std::to_string(c), port, c == 3).toStdString());
    for (int r = 0; r < 2100; ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < 30; ++c)
            row.push_back(r == 0 ? text("cell " + std::to_string(c), port, c == 5).toStdString() : std::to_string(r) + "." + std::to_string(c));
        t.rows.push_back(std::move(row));
    }
    return Node{std::move(t)};
}

} // namespace detail

// `sample` made hostile (its attachments' bytes stay); pinned panels end in a big table.
inline HostSnapshot hostile(const HostSnapshot& sample, quint16 port) {
    auto value = encodeRecord(sample);
    int count = 0;
    for (auto& [key, child] : value.as_object())
        if (key != "attachments") detail::markUp(child, key, port, count);
    auto out = decodeRecord<HostSnapshot>(value);
    for (auto& panel : out.panels)
        if (auto* column = std::get_if<mg_proto::panel::PanelNode::Column>(&panel.body.value); column && panel.pinned)
            column->children.push_back(detail::bigTable(port));
    return out;
}

// The sample as asked for: hostile while `port` is set.
inline HostSnapshot shown(HostSnapshot sample) { return port ? hostile(sample, port) : sample; }

} // namespace mgkit::HostileSample
