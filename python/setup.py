"""Builds the project's own CFS library, libcfs32.so, from the sources one
folder up and installs it inside the package, so that an installed
tolvexan needs nothing else. TOLVEXAN_LIBCFS_BUILT=path takes a library
built already instead."""
import os
import shutil
import subprocess

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def version():
    with open(os.path.join(ROOT, 'VERSION')) as f:
        return f.readline().strip()


class BuildWithLibrary(build_py):
    def run(self):
        super().run()
        built = os.environ.get('TOLVEXAN_LIBCFS_BUILT')
        if not built:
            cmake = os.path.join(HERE, 'build', 'cmake')
            subprocess.check_call(['cmake', '-S', ROOT, '-B', cmake, '-DTOLVEXAN_TESTS=OFF',
                                   '-DTOLVEXAN_SANITIZE=OFF', '-DCMAKE_BUILD_TYPE=Release'],
                                  stdout=subprocess.DEVNULL)
            subprocess.check_call(['cmake', '--build', cmake, '--target', 'cfs32', '-j',
                                   str(os.cpu_count() or 2)], stdout=subprocess.DEVNULL)
            built = os.path.join(cmake, 'libcfs32.so')
        target = os.path.join(self.build_lib, 'tolvexan', 'libcfs32.so')
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built, target)


class WithLibrary(Distribution):
    """The wheel holds a native library: tagged for this platform."""

    def has_ext_modules(self):
        return True


setup(version=version(), cmdclass={'build_py': BuildWithLibrary}, distclass=WithLibrary)
