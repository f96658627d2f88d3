#pragma once
// The scripted agent's steps for a reply of pictures: each a 600 × 400 PNG of its own colour
// under a line of text, as image content blocks the agent sends.

#include <string>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace mgdesktop::testing {

// `count` pictures, their hues `hueStep` apart, as the steps of one turn (comma-separated).
inline std::string pictureSteps(int count, int hueStep) {
    std::string steps;
    for (int i = 0; i < count; ++i) {
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * hueStep % 360, 160, 200));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) return {};
        if (i) steps += ",";
        steps += R"({"text": "Picture )" + std::to_string(i) + R"(\n\n"}, {"update": {"sessionUpdate": "agent_message_chunk",
            "content": {"type": "image", "mimeType": "image/png", "data": ")" + png.toBase64().toStdString() + R"("}}})";
    }
    return steps;
}

} // namespace mgdesktop::testing
