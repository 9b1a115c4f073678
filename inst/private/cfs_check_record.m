function cfs_check_record (id, doing, file)
  % Raises the library's recorded refusal, if there is one, as the error
  % tolvexan:<id>: the commands that fill outputs or set descriptions
  % through the library report nothing themselves, so a refusal would
  % otherwise pass for zeros, empty texts or a change made.
  [recorded, ~, ~, code] = tolvexan ('cfsFileError');
  if (recorded)
    cfs_fail (id, doing, file, code);
  end
end
