# The jobs of .ci/gates, for GNU make: one target a job, its verdict
# $(run)/NAME, which .ci/job writes, after the jobs that make what it
# reads, whether they passed or not, so that every check reports in one run.
SHELL := /bin/bash
MAKEFLAGS += --no-builtin-rules --no-builtin-variables
.SUFFIXES:
run := $(SECWATCH_RUN)/status

# The checks of the code, first: faketime runs the tests of test's build,
# so after test where both run. Then the newer toolchains' trees.
code := test release clang sanitize clang-format shellcheck faketime
$(run)/faketime: | $(filter $(run)/test,$(MAKECMDGOALS))
toolchains := trixie sid
# The package on each suite of .ci/common, which .ci/gates gives: the build,
# then what reads it.
suites := $(SECWATCH_SUITES)
package := source-package $(foreach suite,$(suites),$(addprefix $(suite)-,build lintian blhc autopkgtest))
upload := $(addprefix unstable-,package-contents piuparts missing-breaks-and-names \
	test-build-validate-cleanup-and-profiles)
i386 := $(addprefix unstable-,build-i386 autopkgtest-i386 blhc-i386 time64-i386)
trees := $(addprefix unstable-,reprotest build-faketime-i386 wrap-and-sort-and-licenserecon \
	faketime-trees-apart)
jobs := $(code) $(toolchains) $(package) $(upload) $(i386) $(trees) archive-architectures-and-qemu \
	ports-lintian

.PHONY: list code
list:
	@printf '%s\n' $(jobs) && bash .ci/job --ports | sed 's/^/build-/'
code:
	@printf '%s\n' $(code)

# A job's verdict is its own file; make goes on to the next.
$(run)/%:
	@bash .ci/job $* || :

# What each job reads.
$(suites:%=$(run)/%-build): $(run)/source-package
$(suites:%=$(run)/%-lintian): $(run)/%-lintian: $(run)/%-build
$(suites:%=$(run)/%-blhc): $(run)/%-blhc: $(run)/%-build
$(suites:%=$(run)/%-autopkgtest): $(run)/%-autopkgtest: $(run)/%-build
$(run)/unstable-build-i386 $(run)/unstable-reprotest $(run)/unstable-build-faketime-i386: $(run)/source-package
$(addprefix $(run)/unstable-,autopkgtest-i386 blhc-i386 time64-i386): $(run)/unstable-build-i386
$(upload:%=$(run)/%): $(run)/unstable-build
$(run)/unstable-missing-breaks-and-names: $(run)/archive-architectures-and-qemu
$(run)/unstable-lintian: $(run)/unstable-build-i386
# The ports, which the archive's indices name, each a job; their lintian
# reads every port's package, once all have ended.
$(run)/build-%: $(run)/source-package $(run)/archive-architectures-and-qemu
	@bash .ci/job build-$* || :
$(run)/ports-lintian: $(run)/source-package $(run)/archive-architectures-and-qemu
	+@$(MAKE) -f .ci/jobs.mk $$(bash .ci/job --ports | sed 's|^|$(run)/build-|')
	@bash .ci/job ports-lintian || :
