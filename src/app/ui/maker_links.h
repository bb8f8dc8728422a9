#pragma once
// The maker's notice line, web pages and support mailbox, shown by the About
// box and used by the error report.
inline constexpr char kMakerNotice[] = "Copyright (C) Belmaric. All rights reserved.";
inline constexpr char kMakerWebsite[] = "https://www.belmaric.example/orvanto/";
inline constexpr char kMakerHelpPage[] = "https://www.belmaric.example/orvanto/help/";
inline constexpr char kMakerSupportMail[] = "support@belmaric.example";
