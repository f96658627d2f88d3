#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "mgd/attachments/inline_media.hpp"
#include "mgd/tests/updates/session/fixture.hpp"

namespace {

using mgd::testing::ChatUpdates;
namespace dom = mg_proto::domain;
namespace json = mg_proto::json;
using InlineMedia = ChatUpdates;

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(InlineMedia, ImagesAndVideosBecomeAttachments) {
    auto update = json::parse(R"({"sessionUpdate":"tool_call_update","content":[
        {"type":"content","content":{"type":"image","data":"aGVsbG8="}},
        {"type":"resource","resource":{"uri":"file:///a.mp4","mimeType":"video/mp4","blob":"dmlkZW8="}},
        {"type":"resource","resource":{"uri":"file:///b.mp4","mimeType":"video/mp4","blob":""}},
        {"type":"resource","resource":{"uri":"file:///c.pdf","mimeType":"application/pdf","blob":"cGRm"}},
        {"type":"image","mimeType":"image/gif","data":"R0lG","attachmentId":"old","nested":{"type":"image","data":"eA=="}}]})");
    mgd::attachments::extract_inline_media(*app, update);
    auto& content = update.find("content")->as_array();

    auto stored = [&](const json::Value& obj, const char* data_key) {
        EXPECT_EQ(obj.find(data_key)->as_string(), "");
        return app->store.require<dom::Attachment>(mgd::store::Table::Attachments, obj.find("attachmentId")->as_string());
    };
    auto png = stored(*content[0].find("content"), "data");
    EXPECT_EQ(png.mimeType, "image/png");
    EXPECT_EQ(png.name, "image");
    EXPECT_EQ(png.size, 5u);
    EXPECT_EQ(png.path, (app->paths.attachments() / png.id).string());
    EXPECT_EQ(file_text(png.path), "hello");
    auto video = stored(*content[1].find("resource"), "blob");
    EXPECT_EQ(video.name, "video");
    EXPECT_EQ(video.mimeType, "video/mp4");
    EXPECT_EQ(file_text(video.path), "video");

    EXPECT_EQ(json::to_text(content[2]), R"({"type":"resource","resource":{"uri":"file:///b.mp4","mimeType":"video/mp4","blob":""}})");
    EXPECT_EQ(json::to_text(content[3]), R"({"type":"resource","resource":{"uri":"file:///c.pdf","mimeType":"application/pdf","blob":"cGRm"}})");
    // The object's own data and that of the objects inside it.
    const json::Value& gif = content[4];
    EXPECT_NE(gif.find("attachmentId")->as_string(), "old");
    EXPECT_EQ(stored(gif, "data").mimeType, "image/gif");
    EXPECT_EQ(file_text(stored(*gif.find("nested"), "data").path), "x");
    EXPECT_EQ(app->store.all<dom::Attachment>(mgd::store::Table::Attachments).size(), 4u);
}

TEST_F(InlineMedia, BadDataStopsTheWalkAndKeepsWhatWasStored) {
    auto update = json::parse(R"([{"type":"image","data":"aGk="},{"type":"image","data":"aGk"},{"type":"image","data":"aGk="}])");
    EXPECT_THROW(mgd::attachments::extract_inline_media(*app, update), std::exception);
    auto& items = update.as_array();
    EXPECT_TRUE(items[0].find("attachmentId"));
    EXPECT_EQ(items[1].find("data")->as_string(), "aGk");
    EXPECT_EQ(items[2].find("data")->as_string(), "aGk=");
    EXPECT_EQ(app->store.all<dom::Attachment>(mgd::store::Table::Attachments).size(), 1u);
}

} // namespace
