#pragma once

// The content security policy sent with a page: the configured policy with
// the admitted script digests added to its script-src directive.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tindrel {

struct PolicyDirective {
  std::string name;
  std::vector<std::string> sources;
};

// Splits a policy at ";" into directives; empty directives are dropped.
std::vector<PolicyDirective> parse_policy(std::string_view policy);

// Directives joined by "; ", each as its name and sources separated by spaces.
std::string write_policy(const std::vector<PolicyDirective>& directives);

// With no digests the policy is only rewritten. Otherwise script-src (created
// when missing) gets "'self'" unless present, then each digest not yet there.
std::string policy_with_script_digests(std::string_view configured_policy,
                                       std::span<const std::string_view> digests);

}  // namespace tindrel
