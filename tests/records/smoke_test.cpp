#include <gtest/gtest.h>

#include "host/current.hpp"
#include "host/document_module.hpp"
#include "records/measure.hpp"

TEST(Smoke, MeasureSpec) {
  host::Document doc;
  host::DocumentModule m(doc);
  host::SetCurrentModule(&m);
  trelmont::MeasureSpec s;
  s.Create(-1, 0);
  EXPECT_EQ(s.Cmper(), 1);
  s.Key(3);
  s.Save();
  trelmont::MeasureSpec t;
  t.Load(1, 0);
  EXPECT_EQ(t.Key(), 3);
  host::SetCurrentModule(nullptr);
}
