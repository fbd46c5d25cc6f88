/*
 * Saves a measure's key through a host document and loads it into a second object, so the value
 * must come from the document; the module must be current before the first record call.
 */
#include <gtest/gtest.h>

#include "host/current.hpp"
#include "host/document_module.hpp"
#include "records/fonts.hpp"
#include "records/header.hpp"
#include "records/instruments.hpp"
#include "records/keys.hpp"
#include "records/measure.hpp"
#include "records/options.hpp"
#include "records/staff_lists.hpp"
#include "records/time.hpp"
#include "records/usage.hpp"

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
