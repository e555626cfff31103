#pragma once
// The page the guide's embedded browsers show for a piece of HTML text (a
// channel's description, a tip): the text wrapped in a bare document.
// Texts are Windows-1251.

#include <string>

namespace zlt {

// "<html>\r\n<body>\r\n" + body + "\r\n</body>\r\n</html>"
inline std::string HtmlPage(const std::string& body) {
  return "<html>\r\n<body>\r\n" + body + "\r\n</body>\r\n</html>";
}

}  // namespace zlt
