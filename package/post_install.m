function post_install (desc)
  % pkg puts .m files in the package folder and compiled files in its
  % architecture folder. The help of the module is a comment-only
  % tolvexan.m, which help finds only beside tolvexan.mex, so it goes there.
  found = glob (fullfile (desc.archprefix, '*', 'tolvexan.mex'));
  if (numel (found) != 1)
    error ('tolvexan: expected one tolvexan.mex under %s, found %d', desc.archprefix, numel (found));
  end
  [ok, msg] = copyfile (fullfile ('src', 'tolvexan.m'), fileparts (found{1}));
  if (! ok)
    error ('tolvexan: cannot put the help of tolvexan beside the module: %s', msg);
  end
end
