# The plan of a run, for GNU make, as .ci/gates runs it: a rule for each job,
# whose verdict .ci/job writes to $(S)/NAME, and for each file of the cache
# that a job reads. A job runs after those it reads, passed or not, so that
# every job reports.
SHELL := /bin/bash
MAKEFLAGS += --no-builtin-rules --no-builtin-variables
.SUFFIXES:
comma := ,
S := $(SECWATCH_RUN)/status
day := $(shell date -u +%Y%m%d)

# The suites built on, newest first (testing takes unstable's uploads), and
# lintian's policy on each.
testing := forky
suites := unstable $(testing) trixie bookworm
policy_new := changes --pedantic -I -E --fail-on=error,warning,info,pedantic,experimental
policy_old := deb --fail-on=error,warning
policy = $(if $(filter unstable $(testing),$(1)),$(policy_new),$(policy_old))

# $(call job,SUMMARY) COMMAND: COMMAND as the rule's job, by .ci/job;
# $(call package,SUMMARY) FUNCTION ARG...: a function of .ci/debian as one.
job = @bash .ci/job $(@F) '$(1)'
package = $(job) bash .ci/debian $(@F)
built := ^(built and tested|.* cannot install the build environment)

# print-LIST: a list of the plan, for the scripts.
print-%: ; @echo $($*)

# The code's checks: faketime runs the tests of test's build, so after it
# where both run.
code := test release clang sanitize clang-format shellcheck faketime
readme_test := $(shell awk '/every test:$$/ { on = 1 } on && /^```sh$$/ { getline; print; exit }' README.md)
$(S)/test: ; $(call job,tests passed) $(or $(readme_test),echo "FAIL: the README gives no command after 'Build and run every test:'"; false)
$(S)/release: ; $(call job,) bash .ci/release --check
$(S)/clang: ; $(call job,tests passed) cmake --workflow --preset clang
$(S)/sanitize: ; $(call job,tests passed) cmake --workflow --preset sanitize
$(S)/clang-format: ; $(call job,) clang-format --dry-run --Werror main.cpp tests/*.cpp tests/*.hpp
$(S)/shellcheck: ; $(call job,) shellcheck -x $$(find .ci -type f ! -name '*.mk' ! -name '*.conf') tests/*.sh $$(grep -l '^[#]!' debian/tests/*)
$(S)/faketime: | $(filter $(S)/test,$(MAKECMDGOALS))
	$(call job,^(-- |[0-9]+% tests|the program)) bash .ci/faketime

# cached NAME,HOW: the cache's file $(NAME), which .ci/made makes HOW after the
# files that HOW names, named for the day and a sum of HOW and $(scripts).
cache := $(SECWATCH_CACHE)/made
scripts := $(shell cat .ci/common .ci/made .ci/tree .ci/in/tree-hook .ci/in/archive-indices | cksum)
define cached
$(1) := $(cache)/$(1)-$(day)-$(word 1,$(shell echo '$(2) $(scripts)' | cksum))$(if $(findstring minbase,$(2)),.tar.gz,.tar)
$$($(1)): $(filter $(cache)/%,$(2)) ; @SECWATCH_SHELL= bash .ci/made $$@ $(2)
endef
$(foreach suite,$(suites),$(eval $(call cached,$(suite),buildd $(suite) amd64)))
$(eval $(call cached,unstable-i386,buildd unstable i386))
# The ports that unstable does not list are built on an older suite, from
# its release alone.
$(foreach suite,$(filter-out unstable,$(suites)),$(eval $(call cached,$(suite)-release,buildd $(suite) amd64 release)))
$(eval $(call cached,piuparts-base,minbase unstable))
$(eval $(call cached,unstable-tools,tools $(unstable) lintian$(comma)apt-file$(comma)devscripts$(comma)python3-debian$(comma)python3-junit.xml$(comma)licenserecon$(comma)faketime$(comma)piuparts))
$(foreach suite,$(filter-out unstable,$(suites)),$(eval $(call cached,$(suite)-lintian,tools $($(suite)) lintian)))
unstable-lintian := $(unstable-tools)
build_depends := $(shell source .ci/common && build_depends | paste -sd,)
$(eval $(call cached,rebuild-tools,tools $(unstable) reprotest$(comma)disorderfs$(comma)faketime$(comma)fuse3$(comma)sudo$(comma)diffoscope-minimal$(comma)locales-all$(comma)$(build_depends)))
code_packages := $(shell source .ci/common && IFS=, && echo "$${code_packages[*]}")
$(eval $(call cached,trixie-code,tools $(trixie) $(code_packages)))
$(eval $(call cached,unstable-code,tools $(unstable) $(code_packages)))
$(eval $(call cached,faketime-i386,tools $(unstable) libfaketime$(comma)libfaketime:i386$(comma)crossbuild-essential-i386$(comma)libstdc++6:i386 i386))
$(eval $(call cached,archive,archive $(unstable-tools) $(suites)))

# The code's checks in trees of stable and unstable, but release, which reads
# the history, and faketime, which needs libfaketime.
trees_code := $(filter-out release faketime,$(code))
$(S)/trixie: $(trixie-code) ; $(call package,^in a tree) toolchain $(trixie-code) $(trees_code)
$(S)/sid: $(unstable-code) ; $(call package,^in a tree) toolchain $(unstable-code) $(trees_code)

$(S)/source-package: ; $(call package,^the (source package|orig tarball)|^checking) source_package
$(S)/unstable-build: $(S)/source-package $(unstable)
	$(call package,$(built)) build unstable amd64 $(unstable) --source --no-arch-all
$(S)/$(testing)-build: $(S)/source-package $($(testing))
	$(call package,$(built)) build $(testing) amd64 $($(testing)) --dist=unstable
$(foreach suite,$(filter-out unstable $(testing),$(suites)),$(eval $$(S)/$(suite)-build: $$(S)/source-package $$($(suite)) ; \
	$$(call package,$$(built)) build $(suite) amd64 $$($(suite))))
$(S)/unstable-build-i386: $(S)/source-package $(unstable-i386)
	$(call package,$(built)) build unstable i386 $(unstable-i386)
# linted SUITE,ARCH: what the suite's policy lints of its build for ARCH.
linted = $(SECWATCH_RUN)/$(1)-build$(filter-out -amd64,-$(2))/secwatch_*_$(2).$(firstword $(call policy,$(1)))
$(S)/unstable-lintian: $(S)/unstable-build $(S)/unstable-build-i386 $(unstable-tools)
	$(call package,^lint ) lint unstable $(unstable-tools) '$(policy_new)' $(call linted,unstable,amd64) $(call linted,unstable,i386)
$(foreach suite,$(filter-out unstable,$(suites)),$(eval $$(S)/$(suite)-lintian: $$(S)/$(suite)-build $$($(suite)-lintian) ; \
	$$(call package,^lint ) lint $(suite) $$($(suite)-lintian) '$$(call policy,$(suite))' $$(call linted,$(suite),amd64)))
# Without --pie, as Debian's compilers make PIE.
blhc = $(call job,) blhc --bindnow $(SECWATCH_RUN)/$(1)/secwatch_*_$(2).build
$(foreach suite,$(suites),$(eval $$(S)/$(suite)-blhc: $$(S)/$(suite)-build ; $$(call blhc,$(suite)-build,amd64)))
$(foreach suite,$(suites),$(eval $$(S)/$(suite)-autopkgtest: $$(S)/$(suite)-build $$($(suite)) ; \
	$$(call package, PASS) autopkgtest_on $(suite)-build amd64 $$($(suite))))
$(S)/unstable-autopkgtest-i386: $(S)/unstable-build-i386 $(unstable-i386)
	$(call package, PASS) autopkgtest_on unstable-build-i386 i386 $(unstable-i386)
$(S)/unstable-blhc-i386: $(S)/unstable-build-i386 ; $(call blhc,unstable-build-i386,i386)
$(S)/unstable-time64-i386: $(S)/unstable-build-i386
	$(call job,) bash .ci/built --time64 $(SECWATCH_RUN)/unstable-build-i386/secwatch_*_i386.deb
$(S)/unstable-package-contents: $(S)/unstable-build ; $(call package,: complete) package_contents
$(S)/unstable-piuparts: $(S)/unstable-build $(piuparts-base) $(unstable-tools)
	$(call package,PASS: ) piuparts_on $(piuparts-base) $(unstable-tools)
$(S)/unstable-missing-breaks-and-names: $(S)/unstable-build $(archive) $(unstable-tools)
	$(call package,^(no suite|-- the files|   not against)) against_archive $(archive) $(unstable-tools) $(suites)
$(S)/unstable-test-build-validate-cleanup-and-profiles: $(S)/unstable-build $(unstable)
	$(call package,^(test-build|the nocheck)) cleanup_and_profiles $(unstable)
$(S)/unstable-reprotest: $(S)/source-package $(rebuild-tools)
	$(call package,Reproducible$(comma) even when) reprotest_on $(rebuild-tools)
$(S)/unstable-build-faketime-i386: $(S)/source-package $(faketime-i386)
	$(call package,^(the package built|-- .*: [0-9]{4}-|100%|the program)) faketime_build $(faketime-i386)
$(S)/unstable-wrap-and-sort-and-licenserecon: $(unstable-tools)
	$(call job,) bash .ci/tree $(unstable-tools) "bash .ci/in/wrap-and-sort-and-licenserecon"
$(S)/unstable-faketime-trees-apart: $(unstable-tools) ; $(call package,^two trees at once) trees_apart $(unstable-tools)
$(S)/archive-architectures-and-qemu: $(archive) ; $(call package,^the archive) archive_ports $(archive) $(suites)

# The ports, as ARCH:SUITE,... from the archive, or ARCH before it is made;
# each built on the first of its suites that installs its build environment.
ports_listed := $(shell [[ ! -f $(archive) ]] || bash .ci/debian - ports $(archive) $(suites))
ports := $(or $(foreach port,$(ports_listed),$(firstword $(subst :, ,$(port)))),ARCH)
port_suites = $(subst $(comma), ,$(lastword $(subst :, ,$(filter $(1):%,$(ports_listed)))))
port_chroot = $(or $($(1)-release),$($(1)))
# A port asked for before the archive is made: by a make that reads it.
ifeq ($(ports_listed)$(again),)
$(S)/build-%: $(S)/source-package $(archive) ; +@$(MAKE) -f .ci/plan.mk day=$(day) again=1 $@
else
.SECONDEXPANSION:
$(S)/build-%: $(S)/source-package $(archive) $$(foreach suite,$$(call port_suites,$$*),$$(call port_chroot,$$(suite)))
	$(call package,$(built)) port_build $* $(archive) $(foreach suite,$(call port_suites,$*),$(suite):$(call port_chroot,$(suite)))
endif
# Their lintian, once every port has ended, by a make that reads the archive.
.PHONY: ports
ports: $(ports:%=$(S)/build-%)
$(S)/ports-lintian: $(S)/source-package $(archive) $(foreach suite,$(suites),$($(suite)-lintian))
	+@$(MAKE) -f .ci/plan.mk day=$(day) ports
	$(call package,^(lint |built on|not linted)) ports_lintian $(foreach suite,$(suites),$(suite):$($(suite)-lintian):'$(call policy,$(suite))')
