function cfs_fail (id, doing, file, what)
  % Raises the error tolvexan:<id> "cannot <doing> '<file>': <what>", where
  % <what> is a text or a library result code, which is given with its
  % meaning: "... : not a data file of this library, or damaged (-3)"; for
  % -2, with its cause (see cfs_refusal).
  if (isnumeric (what))
    what = cfs_refusal (file, what, '');
  end
  error (['tolvexan:' id], 'cannot %s ''%s'': %s', doing, file, what);
end
