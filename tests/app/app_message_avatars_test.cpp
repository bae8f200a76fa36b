// The message and partner views show the profile's pictures: the user's own
// avatar beside their messages follows the profile, and a partner's avatar
// name is turned into its signed address (a name the storage does not know
// keeps the person icon).
#include "features/messages/presentation/widgets/message_avatar_hook.h"
#include "features/personal/presentation/widgets/partner_avatar.h"
#include "features/profile/application/profile_providers.h"
#include "features/profile/presentation/widgets/current_user_avatar.h"
#include "features/profile/presentation/widgets/profile_avatar.h"
#include "tests/support/signed_in_app.h"

#include <memory>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Adds stored avatar files and a count of address lookups to the signed-in app. The tests fill the
// service's state before openApp(), so the app finds it from the start.
class AppMessageAvatarsTest : public SignedInAppTest {
protected:
    void storeAvatar(const char* name) {
        // The state is read, extended and written back, so files stored by earlier calls stay.
        Json files = service().state(QStringLiteral("files"));
        if (!files.is_object()) {
            files = Json::object();
        }
        files["objects"][name] = Json{{"bucket", "avatars"}, {"fileName", "a.png"}, {"contentType", "image/png"},
                                      {"base64", ""}};
        service().setState(QStringLiteral("files"), files);
    }
    qsizetype urlReads() const { return service().requests(QStringLiteral("GET"), QStringLiteral("/api/files/url")).size(); }
};

TEST_F(AppMessageAvatarsTest, OwnMessagesShowTheProfilesAvatar) {
    storeAvatar("avatars/me.png");
    Json profile = Json::object();
    // The key is the user id that openApp() signs in below.
    profile["u1"]["fields"] = Json{{"avatarName", "avatars/me.png"}};
    service().setState(QStringLiteral("profile"), profile);
    openApp({.signIn = QStringLiteral("u1")});
    std::unique_ptr<QWidget> shown(messageOwnAvatar(container(), 16));
    auto* own = qobject_cast<CurrentUserAvatar*>(shown.get());
    ASSERT_NE(own, nullptr);
    // An argument of 16 makes a picture 32 pixels wide and high.
    EXPECT_EQ(own->avatar()->size(), QSize(32, 32)) << "as wide as the support avatar";
    // The address may arrive only after the widget is built, so the test waits for it.
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<QString>& url = own->avatar()->imageUrl();
        return url && url->contains(QStringLiteral("avatars/me.png"));
    }));
}

TEST_F(AppMessageAvatarsTest, APartnersAvatarNameBecomesItsSignedAddress) {
    storeAvatar("avatars/partner.png");
    openApp({.signIn = QStringLiteral("u1")});
    // Opening the app may itself look up addresses, so only the lookups after this point are
    // counted.
    const qsizetype before = urlReads();
    // Three cases: no name, a name that was not stored, and a stored one.
    PartnerAvatar none(container(), QString());
    PartnerAvatar unknown(container(), QStringLiteral("avatars/gone.png"));
    PartnerAvatar known(container(), QStringLiteral("avatars/partner.png"));
    const auto pictureOf = [](const PartnerAvatar& avatar) { return avatar.findChild<ProfileAvatar*>(); };
    ASSERT_NE(pictureOf(none), nullptr);
    ASSERT_NE(pictureOf(unknown), nullptr);
    ASSERT_NE(pictureOf(known), nullptr);
    EXPECT_EQ(pictureOf(known)->size(), QSize(44, 44));
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<QString>& url = pictureOf(known)->imageUrl();
        return url && url->startsWith(QStringLiteral("https://")) && url->contains(QStringLiteral("avatars/partner.png"));
    }));
    // Of the three avatars only the two with a name ask for an address, hence before + 2.
    ASSERT_TRUE(spinUntil([&] { return urlReads() == before + 2; })) << "no lookup without an avatar name";
    // The reply to the failed lookup may still be on its way to the widget; pending events are run
    // so that the checks below see its outcome.
    runPendingEvents();
    EXPECT_FALSE(pictureOf(unknown)->hasPicture()) << "a failed lookup keeps the person icon";
    EXPECT_FALSE(pictureOf(none)->hasPicture());
}

}  // namespace
}  // namespace verdane::test
